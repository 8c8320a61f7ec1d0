// Calls through declarations that must not build, one row each (MISUSE=N),
// and with MISUSE=0 the same calls as their owners declare them, which must:
// each row is a fault class a census of word counts cannot see. The text in
// quotes after a row is what the compiler's refusal says of it, beside the
// declaration it names (but for a row refused at the call itself).
#include "game/effects/floor_debris.h"
#include "game/hud/floor_contact.h"
#include "game/lights/light_controllers.h"
#include "game/player/player_control.h"

namespace game {

void calls(uint8_t* rdram, recomp_context* ctx, vaddr object, vaddr contact, vaddr block) {
#if MISUSE == 0
    fn::light_at_position(rdram, ctx, ptr(block), ptr(block + 8), 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 10u);
    fn::floor_contact_from_object(rdram, ctx, into(contact), ptr(object));
    fn::type_spawn_floor_splats(rdram, ctx, ptr(object), 90.0f, 1u, 2u);
    fn::player_wobble_step(rdram, ctx, into(contact), ptr(object), ptr(object + 4), into(contact + 4));
#elif MISUSE == 1  // thirteen words, the point passed as three more: "more words than the routine takes"
    fn::light_at_position(rdram, ctx, ptr(block), 1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 10u, 11u, 12u);
#elif MISUSE == 2  // the object and the contact it fills swapped: "ptr\(x\) where the routine writes"
    fn::floor_contact_from_object(rdram, ctx, ptr(object), into(contact));
#elif MISUSE == 3  // an integer where the routine reads a float's bits: "an integer where the routine takes a float"
    fn::type_spawn_floor_splats(rdram, ctx, ptr(object), 90, 1u, 2u);
#elif MISUSE == 4  // a word dropped: "fewer words than the routine takes"
    fn::player_wobble_step(rdram, ctx, into(contact), ptr(object), ptr(object + 4));
#elif MISUSE == 5  // the result of a routine that gives none, refused at the call: "the routine gives no result"
    const uint32_t found = fn::floor_contact_from_object(rdram, ctx, into(contact), ptr(object));
    (void)found;
#elif MISUSE == 6  // an integer where an address is declared: "an integer where the routine takes an address"
    fn::player_wobble_step(rdram, ctx, into(contact), object, ptr(object + 4), into(contact + 4));
#elif MISUSE == 7  // one word more than declared: "one word too many"
    fn::floor_contact_from_object(rdram, ctx, into(contact), ptr(object), 1u);
#endif
}

} // namespace game

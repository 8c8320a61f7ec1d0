/*
 * Starts the set pieces of particular rooms: texture scrolls, positioned sounds, lights, handler
 * objects and resets of fixed state bytes. The routines mostly stand alone and lean on shared
 * builders such as setpiece_pair, column_from_box and spawn_handler. Where an object needs data,
 * the routine spawns it first and then fills the payload in place, skipping that step when the
 * spawn returns 0. Many coordinates and keys are read from fixed game-data addresses at the time
 * of the call, so that data must be loaded beforehand.
 */
#include "game/behaviours/common/room_setpieces.h"

#include "game/behaviours/common/handler_objects.h"
#include "game/behaviours/common/room_setups.h"
#include "game/behaviours/common/room_start.h"
#include "game/frame.h"
#include "game/framework/room_data.h"
#include "game/kernel/heap.h"
#include "game/audio/positioned_sounds.h"
#include "game/behaviours/block3/ambient_emitters.h"
#include "game/behaviours/block3/surface_impacts.h"
#include "game/behaviours/block4/site_sounds.h"
#include "game/behaviours/common/entities.h"
#include "game/collision/point_queries.h"
#include "game/collision/world.h"
#include "game/emitters/level_effects.h"
#include "game/framework/state_resets.h"
#include "game/gfx/dbobj.h"
#include "game/gfx/leaf_maths.h"
#include "game/lights/light_controllers.h"
#include "game/lights/lights.h"
#include "game/setpieces/tex_scroll.h"
#include "game/audio/character_sounds.h"

namespace game {

using namespace room_setpiece_data;
namespace so = simple_object;

namespace {

// The tag argument of every spawn_handler and spawn_handler_nq call here.
constexpr uint32_t T = 0xFF;
// Game calls take unsigned words, so a negative coordinate travels as its two's-complement bits:
// -546 becomes 0xFFFFFDDE.
constexpr uint32_t word(int32_t v) { return static_cast<uint32_t>(v); }
float k(uint8_t* rdram, vaddr a) { return read_f32(rdram, a); }

// Takes the address of the key, not the key itself. The s step is fixed at 0, so the pair scrolls
// only along t, by the signed amount in last.
void key_pair(uint8_t* rdram, recomp_context* ctx, vaddr key_word, uint32_t mode, int32_t last) {
    setpiece_pair(rdram, ctx, read_u32(rdram, key_word), mode, 0, last);
}

// A positioned sound: (id, x or placement, y, z, sp: eight words).
void sound(uint8_t* rdram, recomp_context* ctx, uint32_t id, int32_t x, int32_t y, int32_t z, uint32_t volume, uint32_t far,
           uint32_t near, vaddr routine, uint32_t flags) {
    fn::sound_play_at_position(rdram, ctx, id, word(x), word(y), word(z), volume, far, near, routine, 0u, 0u, flags, 0u);
}

// Bit n sits in byte n / 8 under mask 1 << (n % 8): bit 150 is byte 0x12, mask 0x40. The table is
// reached through a pointer that is read again on every call.
bool progress_bit(uint8_t* rdram, uint32_t byte, uint8_t mask) {
    return (read_u8(rdram, read_u32(rdram, room_start_data::progress_bits) + byte) & mask) != 0;
}

void clear(uint8_t* rdram, vaddr at, uint32_t bytes) {
    for (uint32_t i = 0; i < bytes; i++) write_u8(rdram, at + i, 0);
}

void write_floats(uint8_t* rdram, vaddr at, std::initializer_list<float> values) {
    for (const float v : values) {
        write_f32(rdram, at, v);
        at += 4;
    }
}

} // namespace

RECOMP_FUNC void room_sound_pairs_setup(uint8_t* rdram, recomp_context* ctx) {
    // The clear has to come before the registrations, or it would drop them again.
    fn::float_block_registry_clear(rdram, ctx);
    fn::float_block_register(rdram, ctx, 0u);
    fn::float_block_register(rdram, ctx, 1u);
}

RECOMP_FUNC void room_setpiece_region_start(uint8_t* rdram, recomp_context* ctx) {
    key_pair(rdram, ctx, 0x800902E8, 0, -6);
    {
        // The braces limit the description block to the create call; the stack space is given back
        // before the sound is started.
        StackFrame frame(rdram, ctx, 80);
        const vaddr b = frame.at(0);
        clear(rdram, b, 80);
        write_u16(rdram, b, 52);
        write_u16(rdram, b + 2, 18);
        write_u16(rdram, b + 4, static_cast<uint16_t>(-40));
        write_u16(rdram, b + 6, 15);
        // Twelve floats fill 0x08..0x37 exactly; a thirteenth would be overwritten by the
        // halfwords at 0x38. The first six are a start point and the difference to the end point,
        // the layout level_setup_segments also uses, so this region runs 500 along z.
        write_floats(rdram, b + 0x08, {800.0f, k(rdram, 0x8009621C), 400.0f, 0.0f, 0.0f, 500.0f, 8.0f, 7.0f,
                                       k(rdram, 0x80096210), 0.0f, 5.0f, 6.0f});
        write_u16(rdram, b + 0x38, 155);
        write_u16(rdram, b + 0x3A, 100);
        write_floats(rdram, b + 0x3C, {k(rdram, 0x80096214), k(rdram, 0x80096218)});
        write_u16(rdram, b + 0x44, 41);
        write_u16(rdram, b + 0x46, 41);
        write_u32(rdram, b + 0x48, 3);
        write_u32(rdram, b + 0x4C, 2);
        fn::room_region_object_create(rdram, ctx, ptr(b), 1u);
    }
    // Flag 0x40: the sound manager reads the second word as a placement id.
    const int32_t placement = read_u32(rdram, room_start_data::current_room) == 6 ? 52 : 7;
    // 72 is 0x48 and so includes flag 0x40, which is why y and z are 0. Calls with flags 8 lack
    // that bit and pass a real position.
    sound(rdram, ctx, 1567, placement, 0, 0, 12000, 1000, 400, fn::sound_owner_hold.address, 72);
}

RECOMP_FUNC void setpiece_pair_start_a(uint8_t* rdram, recomp_context* ctx) { key_pair(rdram, ctx, 0x80090320, 0, -8); }

// Has no work to do, yet still fills its row in the function table.
RECOMP_FUNC void room_hook_empty_b(uint8_t*, recomp_context*) {}

RECOMP_FUNC void room_setpiece_markers_start(uint8_t* rdram, recomp_context* ctx) {
    key_pair(rdram, ctx, 0x800902B8, 1, -8);
    // Addresses of the first, second and fourth payload floats; the third is 400 for all four
    // markers. Rows two and three differ only in the second float.
    const vaddr markers[4][3] = {{0x80096220, 0x80096224, 0x80096228},
                                 {0x8009622C, 0x80096230, 0x80096234},
                                 {0x8009622C, 0x80096238, 0x80096234},
                                 {0x8009623C, 0x80096240, 0x80096244}};
    for (const auto& m : markers) {
        // Gives 25..75. The conversion to unsigned before the remainder rules out a negative life.
        // The draw precedes the spawn, so the random sequence advances by one per marker even if
        // no object is made.
        const int32_t life = static_cast<int32_t>(U32(fn::rand_u32(rdram, ctx)) % 51) + 25;
        const vaddr o = spawn_handler_nq(rdram, ctx, life, 5, -1, 1, 0, 16, T, 0);
        if (o != 0) write_floats(rdram, o + so::payload, {k(rdram, m[0]), k(rdram, m[1]), 400.0f, k(rdram, m[2])});
    }
    for (uint32_t c = 0; c < 3; c++) {
        // The colour bytes are widened without scaling: 128 becomes 128.0, not 0.5.
        write_f32(rdram, ambient_floats + 4 * c, static_cast<float>(read_u8(rdram, room_setup_data::ambient_colour + c)));
    }
    write_f32(rdram, ambient_floats + 12, 0.0f);
}

RECOMP_FUNC void setpiece_pair_start_b(uint8_t* rdram, recomp_context* ctx) { key_pair(rdram, ctx, 0x800902B8, 1, -8); }

RECOMP_FUNC void room_setpiece_six_effects(uint8_t* rdram, recomp_context* ctx) {
    key_pair(rdram, ctx, 0x800902E8, 0, -8);
    // Boxes are six floats, 24 bytes, apart, so n = 6 reads 0x80096418. The number is also the
    // kind byte of the column, which is why the count starts at 1.
    for (uint32_t n = 1; n <= 6; n++) column_from_box(rdram, ctx, static_cast<uint8_t>(n), 0x800963A0 + 24 * (n - 1));
}

RECOMP_FUNC void setpiece_pair_start_c(uint8_t* rdram, recomp_context* ctx) { key_pair(rdram, ctx, 0x800902E4, 0, 4); }

RECOMP_FUNC void room_flags_reset_a(uint8_t* rdram, recomp_context* ctx) {
    clear(rdram, 0x800D9950, 3);
    const vaddr object = U32(fn::dbobj_find(rdram, ctx, 246u));
    // The object may be absent from this room; both resets happen either way.
    if (object != 0) write_f32(rdram, object + 0x7C, 2.0f);
    write_u8(rdram, 0x80088980, 0);
}

RECOMP_FUNC void room_state_bytes_reset(uint8_t* rdram, recomp_context*) {
    // The single bytes and the two runs join up: 0x800D9928..0x800D9935 and 0x800D9938..0x800D9945
    // are cleared, 14 bytes each. The two bytes between the runs are left as they are.
    for (const vaddr b : {0x800D9920u, 0x800D9921u, 0x800D9928u, 0x800D9938u, 0x800D9929u, 0x800D9939u}) write_u8(rdram, b, 0);
    clear(rdram, 0x800D992A, 12);
    clear(rdram, 0x800D993A, 12);
}

RECOMP_FUNC void room_effect_hook_c_set(uint8_t* rdram, recomp_context*) { write_u32(rdram, 0x800E0940, 0x150EA904); }

RECOMP_FUNC void room_effect_hook_a_set(uint8_t* rdram, recomp_context*) { write_u32(rdram, 0x800E0930, 0x150EB430); }

RECOMP_FUNC void room_dbobj_vertex_effects(uint8_t* rdram, recomp_context* ctx) {
    // Differs from the first wave only in its mode and in x, 6628 instead of 0.
    vertex_anim(rdram, ctx, 1, 255, 0, 108, 0, 0.0f, 15000, 80.0f, 77, 15);
    vertex_anim(rdram, ctx, 0, 255, 6628, 108, 0, 0.0f, 15000, 80.0f, 77, 15);
}

RECOMP_FUNC void room_dbobj_vertex_effect_hook(uint8_t* rdram, recomp_context* ctx) {
    vertex_anim(rdram, ctx, 16, 233, -437, 1123, -3263, 90.0f, 15000, 36.0f, 77, 15);
    write_u32(rdram, 0x800E0934, 0x150DE32C);
    const vaddr o = spawn_handler(rdram, ctx, 300, -1, 94, -1, 0, 0, 12, T, 1);
    if (o != 0) {
        // Entity records are 52 bytes, so these are the addresses of records 72 and 73. The object
        // keeps addresses rather than indices, and they are worked out only once, here.
        const vaddr entities = read_u32(rdram, room_data::entities);
        write_u16(rdram, o + so::payload, 0);
        write_u32(rdram, o + so::payload + 4, entities + 72 * 52);
        write_u32(rdram, o + so::payload + 8, entities + 73 * 52);
    }
    // Progress bit 150.
    if (progress_bit(rdram, 0x12, 0x40)) spawn_handler(rdram, ctx, 5, 9, -1, -1, 1, 0, 0, T, 1);
}

RECOMP_FUNC void room_effect_and_object_53(uint8_t* rdram, recomp_context* ctx) {
    column_from_box(rdram, ctx, 1, 0x80096430);
    fn::handler_object_53(rdram, ctx);
}

// The light is made before the object and does not depend on it, so a failed spawn still leaves
// the character lit.
RECOMP_FUNC void char_follow_light_object(uint8_t* rdram, recomp_context* ctx) {
    const vaddr character = U32(ctx->r4);
    fn::light_at_position_c(rdram, ctx, ptr(character), 2u, 2u, 300u, 30u, 100u, 200u, 255u, T, 1u);
    const vaddr o = spawn_handler(rdram, ctx, 300, -1, 80, -1, 0, 61, 12, T, 1);
    if (o == 0) return;
    write_u32(rdram, o + so::payload, character);
    write_u8(rdram, o + so::payload + 4, read_u8(rdram, character + 0x3B));
    // Three zero halfwords at offsets 6, 8 and 10 reach the end of the 12 payload bytes requested
    // in the spawn.
    for (uint32_t i = 0; i < 3; i++) write_u16(rdram, o + so::payload + 6 + 2 * i, 0);
}

RECOMP_FUNC void entity_setup_region_object_89(uint8_t* rdram, recomp_context* ctx) {
    const vaddr entity = U32(ctx->r4);
    fn::object_scale_by_mode(rdram, ctx, ptr(entity));
    // The float result comes back in f0 and has to be saved before the next call, which may use
    // that register.
    const float area = ctx->f0.fl;
    fn::col_select_set(rdram, ctx, 0u);
    // Halfwords 0 and 4 of the entity are its x and z. The lookup is not told which collision set
    // to search, so set 0 is selected just before it.
    const vaddr region = U32(fn::coltree_find_region(rdram, ctx, word(read_s16(rdram, entity)),
                                                     word(read_s16(rdram, entity + 4))));
    // No object is made for an entity outside every region, since the payload needs the region's
    // address. The return value is 1 in that case too.
    if (region != 0) {
        const vaddr o = spawn_handler(rdram, ctx, 300, -1, 89, -1, 0, 0, 16, T, 0);
        if (o != 0) {
            write_u32(rdram, o + so::payload, entity);
            write_f32(rdram, o + so::payload + 4, area);
            write_u32(rdram, o + so::payload + 8, region);
            write_f32(rdram, o + so::payload + 12, 0.0f);
        }
    }
    ctx->r2 = 1;
}

RECOMP_FUNC void setpiece_quartet_start(uint8_t* rdram, recomp_context* ctx) {
    // A level block: the room-state reset drops the pointer at the next room.
    const vaddr block = heap::alloc(rdram, ctx, {16, heap::Owner::level});
    write_u32(rdram, quartet_block, block);
    const vaddr lists = room_setup_data::level_lists;
    const uint32_t key_a = read_u32(rdram, 0x80090310), key_b = read_u32(rdram, 0x80090314);
    // Braced initialisers run left to right, so the scroll on the second level list is added
    // before the one on the first. Keep that order: it fixes which handle lands in word 0 of the
    // block.
    const uint32_t handles[2] = {
        U32(fn::tex_scroll_add_level(rdram, ctx, ptr(read_u32(rdram, lists + 4)), key_a, 1u, 0xFFFFFFFFu, 0u, 1u, 0u, 0u)),
        U32(fn::tex_scroll_add_level(rdram, ctx, ptr(read_u32(rdram, lists)), key_b, 0u, 0xFFFFFFFFu, 0u, 0u, 0u, 0u)),
    };
    write_u32(rdram, block, handles[0]);
    write_u32(rdram, block + 4, handles[1]);
    for (uint32_t i = 0; i < 2; i++) {
        // Object 250 goes to offset 8 and object 249 to offset 12, which completes the four
        // handles of the 16-byte block. Both use key_a.
        const vaddr object = U32(fn::dbobj_find(rdram, ctx, i == 0 ? 250u : 249u));
        write_u32(rdram, block + 8 + 4 * i,
                  U32(fn::tex_scroll_add_dbobj(rdram, ctx, ptr(object), key_a, 1u, 0xFFFFFFFFu, 0u, 0u, 0u)));
    }
    fn::col_select_set(rdram, ctx, 0u);
    // Looked up once for the fixed point x 5376, z 1792 and kept, so later users need no search of
    // their own.
    write_u32(rdram, quartet_region, U32(fn::coltree_find_region(rdram, ctx, 5376u, 1792u)));
}

RECOMP_FUNC void room_ambient_sounds_start(uint8_t* rdram, recomp_context* ctx) {
    write_u8(rdram, 0x80088B40, 0);
    fn::view_crossing_emitter_create(rdram, ctx, ptr(read_u32(rdram, camera_records)), 0, 0u, T, 1u);
    // After the position come volume, far and near, in that order: far 1111, near 1100. The
    // routine is passed by its game address and is not called here.
    sound(rdram, ctx, 108, -3580, -546, -6129, 18000, 1111, 1100, fn::sound_cb_random_chirp.address, 8);
    sound(rdram, ctx, 108, -2929, -1121, -2158, 18000, 1590, 1580, fn::sound_cb_random_chirp.address, 8);
    sound(rdram, ctx, 108, 497, -1071, -2105, 18000, 2040, 2030, fn::sound_cb_random_chirp.address, 8);
    sound(rdram, ctx, 1567, 26, 0, 0, 12000, 2500, 1800, fn::sound_owner_hold.address, 72);
    sound(rdram, ctx, 1567, 27, 0, 0, 8000, 2000, 1000, fn::sound_owner_hold.address, 72);
}

RECOMP_FUNC void room_sound_fx_setup(uint8_t* rdram, recomp_context* ctx) {
    fn::handler_object_53(rdram, ctx);
    write_u8(rdram, sound_fx_amount, 16);
}

RECOMP_FUNC void room_clear_colour_setup(uint8_t* rdram, recomp_context* ctx) {
    fn::float_block_registry_clear(rdram, ctx);
    fn::float_block_register(rdram, ctx, 2u);
    fn::float_block_register(rdram, ctx, 3u);
    // Progress bit 160.
    if (!progress_bit(rdram, 0x14, 0x01)) return;
    const vaddr header = read_u32(rdram, room_start_data::level_info_header);
    write_u8(rdram, header + 5, 48);
    write_u8(rdram, header + 6, 56);
    write_u8(rdram, header + 7, 95);
}

// delayed_event reads its four values straight from r4..r7, so no other call may be placed ahead
// of it here.
RECOMP_FUNC void delayed_event_spawn(uint8_t* rdram, recomp_context* ctx) { delayed_event(rdram, ctx, 1); }

RECOMP_FUNC void room_switch_event(uint8_t* rdram, recomp_context* ctx) {
    // Each event draws its own delay of 10..137, so the second may well come due before the first.
    fn::delayed_event_spawn(rdram, ctx, 1257u, 338u, word(-2988), word(-367));
    fn::delayed_event_spawn(rdram, ctx, 1901u, 338u, word(-2753), word(-367));
    fn::light_set_by_owner(rdram, ctx, 1u, 0u);
    fn::light_set_by_owner(rdram, ctx, 2u, 1u);
    sound(rdram, ctx, 77, 765, 55, -89, 12000, 600, 300, fn::sound_owner_hold.address, 8);
}

RECOMP_FUNC void effect_block_reset(uint8_t* rdram, recomp_context* ctx) { fn::effect_block_clear_b(rdram, ctx); }

RECOMP_FUNC void room_object_30(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = spawn_handler(rdram, ctx, 300, -1, 30, -1, 0, 65, 32, T, 1);
    // Eight floats fill the 32 payload bytes exactly; change the size in the spawn together with
    // this list.
    if (o != 0) write_floats(rdram, o + so::payload, {50.0f, 50.0f, 50.0f, 50.0f, 50.0f, 50.0f, 0.0f, k(rdram, 0x80096540)});
}

namespace {
// Ties each routine to its address in the game's code. Rows are in rising address order, which
// differs from the order of definition above, and a new RECOMP_FUNC needs a row of its own.
const GameFunction functions[] = {
    GAME_FUNC(room_sound_pairs_setup, 0x1500E890, 48),
    GAME_FUNC(room_setpiece_region_start, 0x1500E8C0, 480),
    GAME_FUNC(setpiece_pair_start_a, 0x1500EAA0, 124),
    GAME_FUNC(room_hook_empty_b, 0x1500EB20, 8),
    GAME_FUNC(room_setpiece_markers_start, 0x1500EF20, 748),
    GAME_FUNC(setpiece_pair_start_b, 0x1500F210, 124),
    GAME_FUNC(room_setpiece_six_effects, 0x15010110, 304),
    GAME_FUNC(setpiece_pair_start_c, 0x15010240, 124),
    GAME_FUNC(room_flags_reset_a, 0x150104F0, 72),
    GAME_FUNC(char_follow_light_object, 0x15010538, 200),
    GAME_FUNC(room_state_bytes_reset, 0x15010600, 128),
    GAME_FUNC(room_effect_hook_c_set, 0x15010680, 24),
    GAME_FUNC(room_effect_hook_a_set, 0x150106B0, 24),
    GAME_FUNC(entity_setup_region_object_89, 0x150106D0, 168),
    GAME_FUNC(room_dbobj_vertex_effects, 0x15010780, 256),
    GAME_FUNC(room_dbobj_vertex_effect_hook, 0x15010880, 336),
    GAME_FUNC(room_effect_and_object_53, 0x150109D0, 136),
    GAME_FUNC(setpiece_quartet_start, 0x15010FB0, 308),
    GAME_FUNC(room_ambient_sounds_start, 0x15011170, 440),
    GAME_FUNC(room_sound_fx_setup, 0x15011330, 44),
    GAME_FUNC(room_clear_colour_setup, 0x15011360, 116),
    GAME_FUNC(delayed_event_spawn, 0x15011B00, 148),
    GAME_FUNC(room_switch_event, 0x15011B94, 164),
    GAME_FUNC(effect_block_reset, 0x15011CA0, 32),
    GAME_FUNC(room_object_30, 0x150120B0, 156),
};
} // namespace

extern const FunctionTable room_setpiece_functions = functions;

} // namespace game

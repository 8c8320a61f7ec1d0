/*
 * Creates, updates, draws and destroys objects that carry their own light set, all held in game
 * memory and reached through rdram by address. Creation lays out one block of header, tail and
 * parts and copies the descriptor into it. Update then runs up to three routines picked by index
 * from tables, while draw emits the lights before it calls a draw routine. Messages and two of the
 * destroy entries go through tables indexed by the object's kind. Light arrays and scratch slots
 * belong to the object, so the shared teardown gives them back before the object itself goes.
 */
#include "game/behaviours/common/lit_objects.h"

#include "../../effects/effect_kit.h"
#include "game/behaviours/common/external_routines.h"
#include "game/effects/sprite_effects.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/kernel/standard_library.h"
#include "game/screen_globals.h"
#include "game/kit.h"
#include "game/debris_effects/frame_scratch.h"
#include "game/lights/lights.h"
#include "game/modes/object_lists.h"
#include "game/modes/object_messages.h"

namespace game {

namespace {

namespace lo = lit_object;
namespace ld = lit_object_data;
namespace ob = object_light_block;
namespace at = behaviours_at;

// The character record fields a character's own light set is read from.
namespace character_light {
constexpr uint32_t type = 0x04, id = 0x3B, byte_a = 0x301, byte_b = 0x302, arrays = 0x304, word = 0x314;
} // namespace character_light

// Any other mode, such as the 0 that lit_object_draw passes, makes object_lights_emit use the
// block's own lights.
constexpr uint8_t mode_character = 1, mode_room = 2;

// Maps a kind outside the table to 0, so the result can index a kind table directly: -1 and
// kind_count both give 0, while kind_count - 1 stays as it is.
uint32_t kind_of(uint8_t* rdram, vaddr object) {
    const int32_t kind = load(rdram, object, lo::kind);
    return kind >= 0 && static_cast<uint32_t>(kind) < ld::kind_count ? static_cast<uint32_t>(kind) : 0;
}

// The kind's routine with every argument as it came; its v0 is the result.
void pass_to_kind(uint8_t* rdram, recomp_context* ctx, vaddr table) {
    // Entries are 4-byte addresses and are called without a test for 0, so a table used here needs
    // a routine for each kind, with entry 0 doubling as the fallback.
    LOOKUP_FUNC(read_u32(rdram, table + 4 * kind_of(rdram, U32(ctx->r4))))(rdram, ctx);
}

// Runs routine `index` of the table; false when it asked to end the object.
bool keeps(uint8_t* rdram, recomp_context* ctx, vaddr table, uint32_t index, vaddr object) {
    return U32(call_address(rdram, ctx, read_u32(rdram, table + 4 * index), object)) != 0;
}

// All four tests must pass before a character's own lights are used; when one fails,
// object_lights_emit falls back to the room lights.
bool character_lit(uint8_t* rdram, vaddr character, uint8_t id) {
    namespace cl = character_light;
    return read_u32(rdram, character) != 0 && read_u8(rdram, character + cl::id) == id &&
           read_u8(rdram, character + cl::type) != 0xFF && read_u8(rdram, character + cl::byte_b) != 0;
}

// Both releases work on fields inside the object, so they must run before the end routine, which
// takes the object itself. The callers differ just in the address they pass as end.
void end_lit_object(uint8_t* rdram, recomp_context* ctx, vaddr object, vaddr end) {
    StackFrame frame(rdram, ctx, 24);
    fn::lit_object_scratch_release(rdram, ctx, ptr(object));
    fn::lit_object_release_lights(rdram, ctx, ptr(object));
    call_address(rdram, ctx, end, object);
}

} // namespace

RECOMP_FUNC void lit_object_create(uint8_t* rdram, recomp_context* ctx) {
    const vaddr desc = U32(ctx->r4);
    const uint32_t tail_size = U32(ctx->r5), part_size = U32(ctx->r6);
    const auto first = static_cast<uint8_t>(ctx->r7);
    // Arguments past the fourth come on the stack, so index 4 is the fifth argument. The cast
    // keeps the low byte: 0x102 becomes 2.
    const auto second = static_cast<uint8_t>(arg_word(rdram, ctx, 4)), draw = static_cast<uint8_t>(arg_word(rdram, ctx, 5));
    const uint32_t lights = arg_word(rdram, ctx, 6), light_param = arg_word(rdram, ctx, 7);
    const vaddr contact = arg_word(rdram, ctx, 8);
    const uint32_t tag = arg_word(rdram, ctx, 9) & 0xFF, group = arg_word(rdram, ctx, 10);
    const uint32_t cls =
        (load(rdram, desc, lit_object_desc::flags) & lo::second_class) ? lo::object_class_b : lo::object_class;
    // One allocation holds header, tail and parts in that order. With a tail of 16 bytes and 3
    // parts of 32, it is header_size + 112 bytes.
    const uint32_t size = tail_size + load(rdram, desc, lit_object_desc::part_count) * part_size + lo::header_size;
    StackFrame frame(rdram, ctx, 40);
    const vaddr object = U32(fn::object_create(rdram, ctx, cls, group, size, 1u, tag, 1u));
    // Set before the test, so a failed allocation returns 0 to the caller.
    ctx->r2 = reg_of(object);
    if (object == 0) return;
    // Both pointers lead into the object's own block, so they need no release of their own and
    // become invalid with the object.
    store(rdram, object, lo::tail, object + lo::header_size);
    store(rdram, object, lo::parts, object + lo::header_size + tail_size);
    fn::memcpy(rdram, ctx, into(object + lo::desc), ptr(desc), lit_object_desc::size);
    store(rdram, object, lo::live, 0);
    store(rdram, object, lo::first_part, 0);
    store(rdram, object, lo::end_part, 0);
    store(rdram, object, lo::first, first);
    store(rdram, object, lo::second, second);
    store(rdram, object, lo::draw, draw);
    // Without a contact just the flags are cleared; the other contact fields stay unwritten, so
    // readers must check the flags first.
    if (contact != 0) {
        fn::memcpy(rdram, ctx, into(object + lo::floor_contact), ptr(contact), floor_contact::size);
    } else {
        store(rdram, object, lo::floor_contact_flags, 0);
    }
    store(rdram, object, lo::lights, lights);
    store(rdram, object, lo::light_set_state, 0);
    // Clears five words, at offsets 0 to 16, before the allocation below is given the same
    // address.
    for (uint32_t i = 0; i < 20; i += 4) write_u32(rdram, object + lo::light_arrays + i, 0);
    store(rdram, object, lo::light_param, light_param);
    effect_kit::alloc_light_arrays(rdram, ctx, object + lo::light_arrays, object + lo::light_state.offset, lights);
    write_vec3(rdram, object + lo::light_position, {0, 0, 0});
    // Cleared so that lit_object_scratch_release, which hands over these same slots, finds zeros
    // if no scratch was ever taken.
    fn::bzero(rdram, ctx, into(object + lo::scratch_slots), 16);
    // r2 is also the result register of the calls made above, so the object's address has to be
    // put back.
    ctx->r2 = reg_of(object);
}

// An index beyond its table ends the object at once: a guard against bad
// descriptors. A routine's 0 ends it after the remaining routines are skipped.
RECOMP_FUNC void lit_object_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr object = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 24);
    const auto destroy = [&] { fn::object_destroy(rdram, ctx, into(object)); };
    // Read once, so a routine that changes the flags during this update does not alter whether the
    // third stage runs until the next one.
    const uint16_t flags = load(rdram, object, lo::flags);
    bool ended = false;
    if (flags & lo::counts_down) {
        // The object ends when the timer drops below 0, not at 0: with 2 ticks a frame, a timer of
        // 4 goes to 2, then 0, and ends at -2.
        const auto timer = static_cast<int16_t>(load(rdram, object, lo::timer) - read_s32(rdram, at::frame_ticks));
        store(rdram, object, lo::timer, timer);
        ended = timer < 0;
    }
    // Both indices are loaded before either routine runs, so a change the first routine makes to
    // the second index takes effect on the next update. The third index is loaded later and does
    // see such a change.
    const struct {
        uint32_t index, count;
        vaddr table;
    } stages[] = {{load(rdram, object, lo::first), ld::update_a_count, ld::update_a},
                  {load(rdram, object, lo::second), ld::update_b_count, ld::update_b}};
    for (const auto& s : stages) {
        if (s.index >= s.count) return destroy();
        // Index 0 means no routine here. The range test above still runs when the timer has
        // already ended the object.
        if (s.index != 0 && !ended) ended = !keeps(rdram, ctx, s.table, s.index, object);
    }
    if (flags & lo::uses_third) {
        const int8_t third = load(rdram, object, lo::third);
        // This index is signed and uses -1 for no routine, so 0 is a real entry, unlike in the two
        // stages above.
        if (third < -1 || third >= static_cast<int32_t>(ld::update_c_count)) return destroy();
        if (third != -1 && !ended) ended = !keeps(rdram, ctx, ld::update_c, static_cast<uint32_t>(third), object);
    }
    if (ended) destroy();
}

RECOMP_FUNC void lit_object_draw(uint8_t* rdram, recomp_context* ctx) {
    const vaddr start = U32(ctx->r4), object = U32(ctx->r5);
    const uint32_t view = U32(ctx->r6);
    StackFrame frame(rdram, ctx, 40);
    const uint32_t word = (load(rdram, object, lo::flags) & lo::passes_light_word) ? load(rdram, object, lo::light_word) : 0;
    // Mode 0 with no character selects the object's own lights. The flags value 2 becomes the bits
    // 0x18 in object_lights_emit.
    const vaddr dl = U32(fn::object_lights_emit(rdram, ctx, into(start), into(object + lo::light_block), 0u, nullptr,
                                                0u, view, ptr(object + lo::light_position), 2u, word));
    ctx->r2 = reg_of(dl);
    const uint32_t draw = load(rdram, object, lo::draw);
    if (draw >= ld::draw_count) {
        fn::object_destroy(rdram, ctx, into(object));
        // The destroy call may leave its own value in r2, so the position after the lights is
        // returned again.
        ctx->r2 = reg_of(dl);
    } else if (draw != 0) {
        // The routine continues from where the lights stopped, and its result replaces that
        // position as the return value.
        ctx->r2 = call_address(rdram, ctx, read_u32(rdram, ld::draw_routines + 4 * draw), object, dl, view);
    }
}

// The kind's message routine reads the words, handed on as they came. The
// kind is clamped as the destroy and free routines clamp it: an unchecked
// kind word would index past the table.
// contract: 3 words -> none
RECOMP_FUNC void lit_object_message(uint8_t* rdram, recomp_context* ctx) {
    const vaddr routine = read_u32(rdram, ld::kind_message + 4 * kind_of(rdram, U32(ctx->r4)));
    // A 0 entry means the kind takes no messages.
    if (routine != 0) LOOKUP_FUNC(routine)(rdram, ctx);
}

RECOMP_FUNC void lit_object_kind_destroy(uint8_t* rdram, recomp_context* ctx) {
    pass_to_kind(rdram, ctx, ld::kind_destroy);
}

// contract: 1 word ... -> v0
RECOMP_FUNC void lit_object_kind_hook(uint8_t* rdram, recomp_context* ctx) {
    // The routine's result stays in r2 untouched and so reaches the caller.
    pass_to_kind(rdram, ctx, ld::kind_free);
}

// Emits one light set for a view and returns the new position, or dl unchanged if there is nothing
// to emit. A character that fails character_lit gets the room lights, but mode_character with a
// null character uses the block's own lights instead.
RECOMP_FUNC void object_lights_emit(uint8_t* rdram, recomp_context* ctx) {
    const vaddr dl = U32(ctx->r4), block = U32(ctx->r5);
    const auto mode = static_cast<uint8_t>(ctx->r6);
    const vaddr character = U32(ctx->r7);
    const auto id = static_cast<uint8_t>(arg_word(rdram, ctx, 4));
    const uint32_t view = arg_word(rdram, ctx, 5) & 3;
    const vaddr position = arg_word(rdram, ctx, 6);
    const auto flags = static_cast<uint8_t>(arg_word(rdram, ctx, 7));
    const uint32_t light_word = arg_word(rdram, ctx, 8);
    ctx->r2 = reg_of(dl);
    const vaddr array = read_u32(rdram, block + ob::arrays.offset + 4 * view);
    const vaddr state = load(rdram, block, ob::light_state);
    // This test comes before the mode is looked at, so a block without an array for this view or
    // without state emits nothing, even in the character and room modes.
    if (array == 0 || state == 0) return;
    StackFrame frame(rdram, ctx, 64);
    if ((mode == mode_character && character != 0) || mode == mode_room) {
        namespace cl = character_light;
        if (mode == mode_character && character_lit(rdram, character, id)) {
            ctx->r2 = reg_of(fn::light_set_emit_cached(rdram, ctx, into(dl),
                                                       ptr(read_u32(rdram, character + cl::arrays + 4 * view)),
                                                       uint32_t{read_u8(rdram, character + cl::byte_a)},
                                                       uint32_t{read_u8(rdram, character + cl::byte_b)},
                                                       ptr(read_u32(rdram, character + cl::word))));
        } else {
            // Each view has two 8-byte records, chosen by the frame's parity: view 1 with parity 1
            // reads at offset 16 + 8 = 24.
            const vaddr record = ld::room_records + 16 * view + 8 * uint32_t{read_u8(rdram, frame_parity)};
            ctx->r2 = reg_of(fn::light_set_emit_cached(rdram, ctx, into(dl), ptr(read_u32(rdram, ld::room_arrays + 4 * view)),
                                                       uint32_t{read_u8(rdram, ld::room_byte_a)},
                                                       uint32_t{read_u8(rdram, ld::room_byte_b)}, ptr(record)));
        }
        return;
    }
    // Position, flags and light_word matter just on this path; the two modes above never read
    // through position.
    const Vec3 p = read_vec3(rdram, position);
    const uint32_t bits = 0x08u | ((flags & 1) ? 0x02u : 0u) | ((flags & 2) ? 0x10u : 0u);
    // The coordinates are cut toward zero to whole numbers: 12.9 becomes 12 and -12.9 becomes -12.
    ctx->r2 = reg_of(fn::light_set_emit(rdram, ctx, into(dl), view, U32(trunc_w_s(p.x)), U32(trunc_w_s(p.y)),
                                        U32(trunc_w_s(p.z)), light_word, into(array), load(rdram, block, ob::count), into(state),
                                        into(block + ob::state.offset), load(rdram, block, ob::parameter), nullptr, bits, nullptr));
}

RECOMP_FUNC void lit_object_scratch_release(uint8_t* rdram, recomp_context* ctx) {
    StackFrame frame(rdram, ctx, 24);
    fn::frame_scratch_release(rdram, ctx, ptr(U32(ctx->r4) + lo::scratch_slots));
}

RECOMP_FUNC void lit_object_release_lights(uint8_t* rdram, recomp_context* ctx) {
    const vaddr object = U32(ctx->r4);
    // Takes the same two addresses that lit_object_create gave to the allocation, so the pair must
    // be changed together.
    effect_kit::release_light_arrays(rdram, ctx, object + lo::light_arrays, object + lo::light_state.offset);
}

RECOMP_FUNC void lit_object_destroy_retire(uint8_t* rdram, recomp_context* ctx) {
    end_lit_object(rdram, ctx, U32(ctx->r4), fn::object_retire.address);
}

RECOMP_FUNC void lit_object_destroy_free(uint8_t* rdram, recomp_context* ctx) {
    end_lit_object(rdram, ctx, U32(ctx->r4), fn::object_unlink_free.address);
}

// Has the same effect as lit_object_destroy_retire but is registered at an address of its own.
RECOMP_FUNC void lit_chunk_destroy(uint8_t* rdram, recomp_context* ctx) {
    fn::lit_object_destroy_retire(rdram, ctx, ptr(U32(ctx->r4)));
}

RECOMP_FUNC void broadcast_event_b(uint8_t* rdram, recomp_context* ctx) {
    // Sends to the two classes listed at event_classes; the second argument is cut to its low
    // byte.
    fn::object_broadcast_classes(rdram, ctx, ptr(ld::event_classes), 2u, ptr(U32(ctx->r4)), U32(ctx->r5) & 0xFF);
}

namespace {
// Ties each routine above to its game address, so a new routine needs a row here as well.
const GameFunction functions[] = {
    GAME_FUNC(object_lights_emit, 0x151462C8, 0),
    GAME_FUNC(lit_object_update, 0x15147740, 0),
    GAME_FUNC(lit_object_scratch_release, 0x151478D0, 36),
    GAME_FUNC(lit_object_destroy_retire, 0x151478F4, 52),
    GAME_FUNC(lit_object_destroy_free, 0x15147928, 0),
    GAME_FUNC(lit_object_release_lights, 0x1514795C, 0),
    GAME_FUNC(lit_object_kind_destroy, 0x151479E0, 0),
    GAME_FUNC(lit_object_kind_hook, 0x15147A30, 80),
    GAME_FUNC(lit_object_create, 0x15147A80, 0),
    GAME_FUNC(lit_object_draw, 0x15147C4C, 0),
    GAME_FUNC(lit_object_message, 0x15147D1C, 0),
    GAME_FUNC(broadcast_event_b, 0x15147D64, 0),
    GAME_FUNC(lit_chunk_destroy, 0x15149104, 0),
};
} // namespace

// A const at namespace scope is private to its file by default; extern makes it visible to the
// others.
extern const FunctionTable lit_object_functions = functions;

} // namespace game

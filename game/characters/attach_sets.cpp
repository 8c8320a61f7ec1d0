// Attach sets: props, held items and face parts that follow a character's
// joints, and whole sub-characters it owns; taking a set off again; the
// player setup codes that turn into appearance bits and sets.
#include <algorithm>

#include "game/characters/anim_state.h"
#include "game/characters/char_type_info.h"
#include "game/characters/character_frame.h"
#include "game/characters/character_life.h"
#include "game/characters/character_record.h"
#include "game/characters/character_services.h"
#include "game/characters/visibility.h"
#include "game/frame.h"
#include "game/gfx/viewports.h"
#include "game/host_hooks.h"
#include "game/player/player_state.h"
#include "game/kit.h"
#include "game/characters/expressions.h"
#include "game/chardraw/attachments.h"
#include "game/lights/lights.h"
#include "game/chardraw/type_assets.h"

namespace game {

using namespace character_life_data;
namespace cr = character_record;

namespace {

// A 16-byte attach descriptor.
namespace descriptor {
inline constexpr uint32_t size = 16;
inline constexpr uint32_t type = 0;       // or the attachment's model or effect
inline constexpr uint32_t joint = 1;
// For an attachment the same byte is passed on to char_attachment_create.
inline constexpr uint32_t kind_word = 2;  // a sub-character's class word
inline constexpr uint32_t kind = 3;       // 0 a sub-character
inline constexpr uint32_t flags = 4;      // 0x01 fixed height, 0x02 hold the first animation
inline constexpr uint32_t copy_scale = 5;
// An attachment uses this only when its kind is 2; a sub-character always does.
inline constexpr uint32_t first_anim = 6;
inline constexpr uint32_t record_flags = 7;
inline constexpr uint32_t values = 8;     // three halfwords, passed by address
inline constexpr uint32_t byte_14 = 14;
inline constexpr uint32_t byte_15 = 15;
} // namespace descriptor

inline constexpr uint32_t attach_kind = 1;
inline constexpr uint32_t detach_kind = 2;
inline constexpr uint32_t fixed_height_flag = 0x4000;  // CharacterRecord +0xF8: carries a collision mesh

struct AttachSet {
    vaddr descriptors = 0;
    uint32_t count = 0;
};

// Set n (1-based); set 0 is no set.
AttachSet attach_set(uint8_t* rdram, uint32_t n) {
    // The count of 0 makes the loops over the set do nothing, so callers need no test of their
    // own.
    if (n == 0) return {};
    // Entries are 8 bytes, a descriptor pointer and then a count byte. Set 3 is at offset 16.
    const vaddr entry = attach_sets + 8 * (n - 1);
    return {read_u32(rdram, entry), read_u8(rdram, entry + 4)};
}

// The slot is stored plus one, so that an owner in slot 0 differs from a zero field.
uint32_t owner_of(vaddr ch) { return slot_of_character(ch) + 1; }

} // namespace

// Creates every member of set n on character c. The speed reaches only the sub-characters, and
// word only the attachments.
RECOMP_FUNC void char_attach(uint8_t* rdram, recomp_context* ctx) {
    hooks::attach_trace(rdram, ctx, attach_kind);
    const vaddr c = U32(ctx->r4);
    const uint32_t n = U32(ctx->r5);
    const float speed = bits_float(ctx->r6);
    const uint32_t word = U32(ctx->r7);
    StackFrame frame(rdram, ctx, 0x48);
    const AttachSet set = attach_set(rdram, n);
    // Only the last member created is returned; an empty set returns 0.
    gpr result = 0;
    for (uint32_t i = 0; i < set.count; i++) {
        const vaddr d = set.descriptors + descriptor::size * i;
        const auto b = [&](uint32_t offset) { return uint32_t{read_u8(rdram, d + offset)}; };
        if (b(descriptor::kind) == 0) {
            result = reg_of(fn::char_sub_create(rdram, ctx, ptr(c), b(descriptor::joint), b(descriptor::type), 0u,
                                         b(descriptor::kind_word), b(descriptor::flags), b(descriptor::copy_scale),
                                         b(descriptor::first_anim), speed));
        } else {
            // Kinds other than 0 and 2 get all ones in place of an animation number.
            const uint32_t first_anim = b(descriptor::kind) == 2 ? b(descriptor::first_anim) : 0xFFFFFFFFu;
            // The set number n goes along with each attachment, and char_detach later removes them
            // by that number.
            result = reg_of(fn::char_attachment_create(rdram, ctx, into(c), b(descriptor::type), b(descriptor::joint),
                                                       b(descriptor::record_flags), b(descriptor::flags),
                                                       b(descriptor::copy_scale), word, n, b(descriptor::kind_word),
                                                       ptr(d + descriptor::values), first_anim, b(descriptor::byte_14),
                                                       b(descriptor::byte_15)));
        }
    }
    ctx->r2 = result;
}

RECOMP_FUNC void char_detach(uint8_t* rdram, recomp_context* ctx) {
    hooks::attach_trace(rdram, ctx, detach_kind);
    const vaddr c = U32(ctx->r4);
    const uint32_t n = U32(ctx->r5);
    StackFrame frame(rdram, ctx, 0x28);
    // One call takes off the set's attachments. The loop after it deals only with the
    // sub-characters, which are characters of their own and have to be removed one by one.
    fn::char_remove_attachments(rdram, ctx, ptr(c), n);
    const AttachSet set = attach_set(rdram, n);
    for (uint32_t i = 0; i < set.count; i++) {
        const vaddr d = set.descriptors + descriptor::size * i;
        if (read_u8(rdram, d + descriptor::kind) != 0) continue;
        // Only the first character of the sub-character's type is looked at.
        const vaddr sub = U32(fn::char_find_by_type(rdram, ctx, uint32_t{read_u8(rdram, d + descriptor::type)}));
        // The owner check keeps a sub-character of the same type that belongs to someone else from
        // being removed.
        if (sub != 0 && load(rdram, sub, cr::owner) == owner_of(c)) fn::char_remove(rdram, ctx, into(sub), 0u);
    }
}

// Builds a sub-character in a free slot, owned by o. Identity, colours and scales come first, then
// lights, and the type's setup and first animation last, since those work on the filled record.
// The new record's address is returned.
RECOMP_FUNC void char_sub_create(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4);
    const uint32_t joint = U32(ctx->r5);
    const uint8_t type = static_cast<uint8_t>(ctx->r6);
    const uint8_t a3 = static_cast<uint8_t>(ctx->r7);
    const uint32_t kind = arg_word(rdram, ctx, 4);
    const uint8_t flags = static_cast<uint8_t>(arg_word(rdram, ctx, 5));
    const uint8_t copy = static_cast<uint8_t>(arg_word(rdram, ctx, 6));
    const uint32_t anim = arg_word(rdram, ctx, 7);
    const float speed = arg_float(rdram, ctx, 8);
    StackFrame frame(rdram, ctx, 0x40);

    fn::char_type_load_info(rdram, ctx, type, 0u);
    fn::char_type_load_anims(rdram, ctx, type, 0u);
    const vaddr r = U32(fn::char_alloc_slot(rdram, ctx));
    const uint32_t slot = slot_of_character(r);
    // Ids count down from 255, so slot 40 gets id 215.
    store(rdram, r, cr::id, 255 - slot);
    store(rdram, r, cr::sub_arg, a3);
    // The word must be nonzero for chars_animate_all to advance this slot.
    store(rdram, r, cr::class_word, kind);
    fn::char_visibility_reset(rdram, ctx, into(r));
    store(rdram, r, cr::default_key, 1);
    store(rdram, r, cr::life, 1);
    store(rdram, r, cr::hit_immunity, 255);
    store(rdram, r, cr::owner, owner_of(o));
    store(rdram, r, cr::link_arg, joint);
    store(rdram, r, cr::sub_mark, 1);
    store(rdram, r, cr::type, type);
    store(rdram, r, cr::draw_flags, load(rdram, o, cr::draw_flags) & ~0x10);
    for (uint32_t i = 0; i < 3; i++) {
        store(rdram, r, cr::colour_a[i], load(rdram, o, cr::colour_a[i]));
        store(rdram, r, cr::colour_b[i], load(rdram, o, cr::colour_b[i]));
    }
    const RecordField<float> scales[] = {cr::scale_x, cr::scale_y, cr::base_scale_x, cr::base_scale_y};
    // A copy value of 0 gives a plain scale of 1 instead of the owner's. The mesh radius below
    // uses scale_x, so this has to come first.
    for (const RecordField<float>& f : scales) store(rdram, r, f, copy == 0 ? 1.0f : load(rdram, o, f));
    store(rdram, r, cr::catch_flags, copy);
    store(rdram, r, cr::sub_flags, flags);

    fn::char_type_load_info(rdram, ctx, type, 0u);
    if (flags & 0x01) {
        store(rdram, r, cr::flags, load(rdram, r, cr::flags) | fixed_height_flag);
        const vaddr info = char_type_info_of(rdram, type);
        // A type without info gets height 0 and therefore radius 0.
        const float height = info != 0 ? load(rdram, info, char_type_info::fixed_height) : 0;
        store(rdram, r, cr::mesh_radius, height * load(rdram, r, cr::scale_x));
    }
    const int32_t last = read_s32(rdram, last_view_index);
    vaddr lights = 0;
    // The view index is inclusive, so an index of 1 allocates lights for two views. The second
    // test keeps the loop inside the record's array.
    for (int32_t v = 0; v <= last && v < static_cast<int32_t>(visibility_data::max_views); v++) {
        lights = U32(fn::light_array_alloc(rdram, ctx, 1u));
        store(rdram, r, cr::lights[v], lights);
    }
    // Looks at the allocation of the last view only.
    if (lights != 0) store(rdram, r, cr::light_count, 1);
    store(rdram, r, cr::light_state, fn::light_state_alloc(rdram, ctx));

    // A scene's own creation: the cast lock is off while the type is set up.
    const bool in_scene = read_u8(rdram, character_frame::scene_running) == 1;
    // char_set_animation refuses requests while the lock is on, and a new sub-character's first
    // animation could be lost to that.
    if (in_scene) write_u8(rdram, character_frame::scene_cast_lock, 0);
    fn::char_type_defaults_apply(rdram, ctx, into(r), uint32_t{type}, nullptr);
    fn::char_init_type(rdram, ctx, slot, type, 1u);
    fn::char_anim_state_init(rdram, ctx, into(r), anim, (flags & 0x02) ? 1u : 0u, speed);
    // Set back to 1 without having saved the old value, so a running scene has its lock on after
    // this.
    if (in_scene) write_u8(rdram, character_frame::scene_cast_lock, 1);
    ctx->r2 = r;
}

// Turns one setup code into part flags, an attach set or a player setting. Codes not listed here
// do nothing.
RECOMP_FUNC void func_15083384(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const uint32_t code = U32(ctx->r5);
    StackFrame frame(rdram, ctx, 0x28);
    const auto attach = [&](uint32_t set) { fn::char_attach(rdram, ctx, into(c), set, 0.0f, 0u); };
    const auto set_bits = [&](uint32_t bits) { store(rdram, c, cr::part_flags, bits); };
    const uint32_t parts = load(rdram, c, cr::part_flags);
    if (code == 9) {
        set_bits(parts | 0x02);
    } else if (code == 13) {
        attach(118);
    } else if (code == 14) {
        attach(120);
    } else if (code == 15) {
        attach(119);
        // The flags are read again because the attach call ran after parts was loaded.
        set_bits(load(rdram, c, cr::part_flags) | 0x02);
    } else if (code >= 17 && code <= 28) {
        // Each code clears one of three bits and one of four pairs from 0x3E.
        static constexpr uint32_t first[3] = {0x04, 0x08, 0x10};
        static constexpr uint32_t second[4] = {0x00, 0x02, 0x20, 0x22};
        // The twelve codes are three groups of four. Code 22 is 5 past 17: group 1 clears 0x08 and
        // place 1 clears 0x02, so 0x3E becomes 0x34. The whole word is replaced, unlike code 9,
        // which only adds a bit.
        set_bits(0x3E & ~first[(code - 17) / 4] & ~second[(code - 17) % 4]);
    } else if (code == 29 || code == 30) {
        set_bits(0x0A);
    } else if (code == 31 || code == 32) {
        set_bits(0x14);
    } else if (code == 37 || code == 38) {
        // Characters without a PlayerState ignore these codes.
        if (const vaddr ps = load(rdram, c, cr::player_state)) store(rdram, ps, player_state::alt_anim_set, 1);
    }
}

// Attaches the nth face set of the character's current list, counting from 1. The list holds
// attach set numbers, one byte each, so the work is left to char_attach.
RECOMP_FUNC void char_face_attach(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const uint32_t n = U32(ctx->r5);
    const int32_t speed = S32(ctx->r6);
    // Without this test, n 0 would read the byte before the list.
    if (n == 0) return;
    StackFrame frame(rdram, ctx, 0x28);
    const vaddr list = U32(fn::char_expression_attach_sets(rdram, ctx, ptr(c), nullptr));
    if (list == 0) return;
    // The speed comes in as a whole number and is scaled to the float that char_attach expects.
    const float scaled = static_cast<float>(speed) * read_f32(rdram, face_speed_factor);
    fn::char_attach(rdram, ctx, into(c), uint32_t{read_u8(rdram, list + n - 1)}, scaled, 0u);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(char_face_attach, 0x1507EA44, 0),
    GAME_FUNC(func_15083384, 0x15083384, 0),
    GAME_FUNC(char_attach, 0x15083568, 0),
    GAME_FUNC(char_detach, 0x150836CC, 0),
    GAME_FUNC(char_sub_create, 0x15083AC8, 0),
};
} // namespace

// Needs extern because a const object at namespace scope is otherwise visible only in its own
// file.
extern const FunctionTable attach_set_functions = functions;

} // namespace game

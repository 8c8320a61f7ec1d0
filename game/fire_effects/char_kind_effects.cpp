// The fixed effect set of one character kind: a light that follows it, two
// mirrored side ribbons, and an asset effect on its joint whose texture
// coordinates are recomputed per view from view space, so the texture
// stays fixed to the screen while the model moves. The asset effect is left
// out of one viewport in some split-screen layouts and out of the view of a
// player aiming in first person.
#include "../effects/effect_kit.h"
#include "game/characters/character_record.h"
#include "game/effects/asset_effects.h"
#include "game/fire_effects/char_effect_sets.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/kernel/standard_library.h"
#include "game/tables.h"
#include "game/effects/emitters.h"
#include "game/kernel/segment_library.h"
#include "game/modes/object_lists.h"
#include "game/lights/light_controllers.h"

namespace game {

namespace {
namespace kd = char_kind_data;
namespace pa = projected_asset;
namespace ae = asset_effect;
namespace cr = character_record;

constexpr uint32_t removed = 0, exchanged = 45;
constexpr uint32_t joint_one = 0x40, first_person_aim = 0x197, camera_view = 0x23D;
constexpr uint32_t view_count = 4;

// The owner reference lies straight after the effect's vertex copies: the record's address at +0
// and its id byte at +4. The offset depends on a size stored in the effect, so it can be worked
// out only once the effect exists.
vaddr owner_tail(uint8_t* rdram, vaddr effect) { return effect + ae::vertex_copies + load(rdram, effect, ae::copies_size); }

// Clears whole words, so a count that is not a multiple of 4 would also clear up to 3 bytes past
// the end.
void clear_words(uint8_t* rdram, vaddr to, uint32_t bytes) {
    for (uint32_t i = 0; i < bytes; i += 4) write_u32(rdram, to + i, 0);
}

// The matrix with its last column made (0, 0, 0, 1).
void affine(uint8_t* rdram, vaddr m) {
    for (uint32_t row = 0; row < 3; row++) write_f32(rdram, m + 16 * row + 12, 0.0f);
    write_f32(rdram, m + 60, 1.0f);
}

// Applies m1 and then m2. The point is passed by value and out is only scratch for the callee's
// three results, so the second pass can overwrite the first.
Vec3 through(uint8_t* rdram, recomp_context* ctx, vaddr m1, vaddr m2, Vec3 p, vaddr out) {
    for (vaddr m : {m1, m2}) {
        fn::mtx_xform_point(rdram, ctx, ptr(m), p.x, p.y, p.z, into(out), into(out + 4), into(out + 8));
        p = read_vec3(rdram, out);
    }
    return p;
}

// The view a first-person aim hides the effect in, or -1.
int first_person_view(uint8_t* rdram, vaddr owner) {
    // In multiplayer the camera and state come from the owner's own record, otherwise from the
    // globals of slot 0, whoever the owner is.
    vaddr camera = 0, state = 0;
    if (read_u8(rdram, kd::multiplayer) != 0) {
        camera = load(rdram, owner, cr::camera);
        state = load(rdram, owner, cr::player_state);
    } else {
        camera = read_u32(rdram, kd::slot0_camera);
        state = read_u32(rdram, kd::slot0_player_state);
    }
    // Each range test reaches as far as the one byte read below. The caller has already refused
    // negative views, so -1 matches none of them.
    if (camera == 0 || state == 0 || !in_ram(camera, camera_view + 1) || !in_ram(state, first_person_aim + 1)) return -1;
    if (read_u8(rdram, state + first_person_aim) == 0) return -1;
    return read_u8(rdram, camera + camera_view);
}

} // namespace

RECOMP_FUNC void char_light_follow_start(uint8_t* rdram, recomp_context* ctx) {
    const vaddr ch = U32(ctx->r4);
    if (ch == 0) return;
    fn::light_follow_create(rdram, ctx, ptr(ch), 1u, ptr(kd::light_offset_a), ptr(kd::light_offset_b),
                            read_f32(rdram, kd::light_scale), 2u, 300u, 255u, 255u, 255u, 255u, 1u, 0u, 0u, 255u, 1u);
}

RECOMP_FUNC void char_side_effect_pair_create(uint8_t* rdram, recomp_context* ctx) {
    const vaddr ch = U32(ctx->r4);
    if (!in_ram(ch, cr::size)) return;
    // A MIPS callee may store its arguments at the bottom of its caller's frame, so the template
    // starts above the first 0x18 bytes.
    StackFrame frame(rdram, ctx, 0x18 + 60);
    const vaddr t = frame.at(0x18);
    // Only x changes sign, so the ribbons mirror across x = 0: 31 and 35 on one side, -31 and -35
    // on the other. The template is rebuilt from zero on each pass, so nothing from the first call
    // reaches the second.
    for (float side : {1.0f, -1.0f}) {
        clear_words(rdram, t, 60);
        write_u8(rdram, t + 0x00, load(rdram, ch, cr::id));
        write_u32(rdram, t + 0x04, ch);
        write_u8(rdram, t + 0x08, 1);
        write_vec3(rdram, t + 0x0C, {31.0f * side, -34.0f, -117.0f});
        write_vec3(rdram, t + 0x18, {35.0f * side, -24.0f, -182.0f});
        write_u16(rdram, t + 0x26, 50);
        write_u16(rdram, t + 0x28, 100);
        write_u16(rdram, t + 0x2A, 300);
        write_u8(rdram, t + 0x2E, 4);
        write_u8(rdram, t + 0x2F, 4);
        write_u8(rdram, t + 0x30, 3);
        write_u32(rdram, t + 0x34, read_u32(rdram, kd::side_factor));
        write_u8(rdram, t + 0x38, 5);
        write_u8(rdram, t + 0x39, 0xFF);
        const vaddr o = U32(fn::effect_class41_create(rdram, ctx, ptr(t), 2u));
        // Without the test, a failed create would lead to a write at address 0x80.
        if (o != 0) write_u16(rdram, o + 0x80, 0);
    }
}

RECOMP_FUNC void char_projected_asset_effect_create(uint8_t* rdram, recomp_context* ctx) {
    const vaddr ch = U32(ctx->r4);
    const uint32_t tag = U32(ctx->r5) & 0xFF, group = U32(ctx->r6);
    // Preset so that the early return below reports no effect.
    ctx->r2 = 0;
    if (!in_ram(ch, cr::size)) return;
    // A record below the table gives a slot past 1: its views stay all on.
    const int32_t slot = ch >= character_data::character_records ? static_cast<int32_t>((ch - character_data::character_records) / cr::size) : -1;
    // Each cleared bit takes out one view: 253 clears bit 1, 251 bit 2 and 247 bit 3. Layouts
    // other than 2 and 4 keep all bits set.
    uint8_t mask = 0xFF;
    if ((slot == 0 || slot == 1) && read_s8(rdram, kd::slot_hides_view + U32(slot)) != 0) {
        const int8_t layout = read_s8(rdram, kd::view_layout);
        if (layout == 2) mask = 253;
        else if (layout == 4) mask = slot == 0 ? 251 : 247;
    }
    StackFrame frame(rdram, ctx, 0x18 + pa::template_size);
    const vaddr t = frame.at(0x18);
    // The frame may hold what earlier calls left there. Fields not set below, such as 0x24 to
    // 0x2F, are zero only because of this.
    clear_words(rdram, t, pa::template_size);
    write_u8(rdram, t + 0x00, ae::view_masked);
    write_u8(rdram, t + 0x01, 0xFF);
    write_u8(rdram, t + 0x02, pa::draw_callback);
    write_u16(rdram, t + 0x04, 300);
    const uint32_t words[] = {1, 0x00200205, 0x00060600, 1, 54, 128, 32};
    for (uint32_t i = 0; i < 7; i++) write_u32(rdram, t + 0x08 + 4 * i, words[i]);
    write_u32(rdram, t + 0x30, pa::asset_group);
    write_u32(rdram, t + 0x34, pa::asset_index);
    write_u8(rdram, t + 0x38, pa::kind);
    write_u8(rdram, t + 0x39, mask);
    const vaddr effect = U32(fn::asset_effect_create(rdram, ctx, ptr(t), 1u, pa::payload_size, tag, group));
    if (effect != 0) {
        // The id byte is kept beside the address so that prepare can tell when the record has
        // passed to another character.
        const vaddr tail = owner_tail(rdram, effect);
        write_u32(rdram, tail, ch);
        write_u8(rdram, tail + 4, load(rdram, ch, cr::id));
    }
    ctx->r2 = reg_of(effect);
}

// Builds this frame's matrix and one view's texture coordinates, and returns 1 in v0 when the
// effect can be drawn. The checks run from cheap to costly, and each one guards the reads after
// it.
RECOMP_FUNC void projected_asset_effect_prepare(uint8_t* rdram, recomp_context* ctx) {
    const vaddr effect = U32(ctx->r4);
    // Only the low 16 bits count, with their sign: 0xFFFF becomes -1 and is refused below.
    const int32_t view = static_cast<int16_t>(ctx->r5);
    // Not drawn in this view: v0 = 0.
    const auto none = [&] { ctx->r2 = 0; };
    const vaddr tail = owner_tail(rdram, effect);
    const vaddr owner = read_u32(rdram, tail);
    if (!in_ram(owner, cr::size)) return none();
    if (read_u32(rdram, owner) == 0 || load(rdram, owner, cr::id) != read_u8(rdram, tail + 4)) {
        // Retired, not freed: its memory and vertices stay good for this draw.
        fn::object_destroy(rdram, ctx, into(effect));
    }
    const vaddr joints = load(rdram, owner, cr::joints);
    // All four low bits must be set to skip the draw; 0x07 still draws.
    if (joints == 0 || (load(rdram, owner, cr::idle_bits) & 0x0F) == 0x0F) return none();
    // The view indexes the view matrices and the copy slots further down, so it is bounded before
    // either is touched.
    if (view < 0 || U32(view) >= view_count) return none();
    if (first_person_view(rdram, owner) == view) return none();

    // Matrix and vertex copies exist once per parity, so this frame's writes leave the set used by
    // the previous frame alone.
    const uint32_t parity = read_u8(rdram, kd::frame_parity) & 1;
    StackFrame frame(rdram, ctx, 0x18 + 64 * 2 + 16);
    const vaddr m1 = frame.at(0x18), m2 = m1 + 64, out = m2 + 64;
    // The joint matrix may already be in fixed-point form. Both branches leave a float copy in m1,
    // which can be changed without touching the joint.
    if (read_u8(rdram, kd::matrices_fixed) != 0) {
        fn::util_mtx_fixed_to_float(rdram, ctx, into(m1), ptr(joints + joint_one));
    } else {
        fn::memcpy(rdram, ctx, into(m1), ptr(joints + joint_one), 64u);
    }
    // This has to come before the conversion, so that the matrix used for drawing and the one used
    // for the coordinates agree.
    affine(rdram, m1);
    fn::mtx_to_fixed(rdram, ctx, ptr(m1), into(ae::matrix_of(effect, parity)));
    for (uint32_t i = 0; i < 64; i += 4) write_u32(rdram, m2 + i, read_u32(rdram, kd::view_matrices + 64 * U32(view) + i));
    affine(rdram, m2);

    const float k = read_f32(rdram, kd::texture_scale);
    // One fixed point of the joint, taken to view space, sets the base for all vertices.
    const Vec3 reference = through(rdram, ctx, m1, m2, {0.0f, 67.0f, 159.0f}, out);
    // The base is cut toward zero to a multiple of 1024: 2500 gives 2048 and -2500 gives -2048.
    // Taking the same base from every vertex keeps their differences intact while bringing the
    // values near zero, where they fit the 16-bit fields.
    const float bu = static_cast<float>(low32(int64_t{trunc_w_s(reference.x * k / 1024.0f)} * 1024));
    const float bv = static_cast<float>(low32(int64_t{trunc_w_s(reference.y * k / 1024.0f)} * 1024));
    // The coordinates differ from view to view, so each view has its own vertex copy.
    const vaddr vertices = read_u32(rdram, ae::copy_slot(effect, parity, U32(view)));
    if (!in_ram(vertices, 16 * pa::vertex_count)) return none();
    // A vertex is 16 bytes, with its position at 0 and its texture coordinates at 8 and 10.
    // Positions are only read, so a later pass starts from the same model.
    for (uint32_t i = 0; i < pa::vertex_count; i++) {
        const vaddr v = vertices + 16 * i;
        const Vec3 p{static_cast<float>(read_s16(rdram, v)), static_cast<float>(read_s16(rdram, v + 2)),
                     static_cast<float>(read_s16(rdram, v + 4))};
        const Vec3 q = through(rdram, ctx, m1, m2, p, out);
        // With q.x * k at 2600.7 and a base of 2048, 552 is stored. Negative results keep their
        // two's complement bits.
        write_u16(rdram, v + 8, static_cast<uint16_t>(trunc_w_s(q.x * k - bu)));
        write_u16(rdram, v + 10, static_cast<uint16_t>(trunc_w_s(q.y * k - bv)));
    }
    ctx->r2 = 1;
}

RECOMP_FUNC void char_asset_effect_message(uint8_t* rdram, recomp_context* ctx) {
    const vaddr effect = U32(ctx->r4), data = U32(ctx->r5);
    const uint32_t code = U32(ctx->r6) & 0xFF;
    if (!in_ram(data, 10)) return;
    const vaddr tail = owner_tail(rdram, effect);
    const vaddr owner = read_u32(rdram, tail);
    // Either match ends the effect: the same record address, or a readable owner whose id equals
    // the one in the message.
    if (code == removed) {
        // The owner's current id byte is compared, not the one kept.
        if (owner == read_u32(rdram, data) ||
            (in_ram(owner, cr::size) && load(rdram, owner, cr::id) == read_u8(rdram, data + 4))) {
            fn::object_destroy(rdram, ctx, into(effect));
        }
    } else if (code == exchanged) {
        // The addresses of the kept word and id byte are passed, not their values, so the helper
        // can rewrite the reference in place.
        effect_kit::follow_exchanged_owner(rdram, tail, tail + 4, data);
    }
}

namespace {
// The unnamed namespace lets other source files use the same table name without a clash.
const GameFunction functions[] = {
    GAME_FUNC(char_projected_asset_effect_create, 0x151B9F00, 388),
    GAME_FUNC(projected_asset_effect_prepare, 0x151BA084, 996),
    GAME_FUNC(char_asset_effect_message, 0x151BA468, 176),
    GAME_FUNC(char_light_follow_start, 0x151BC074, 144),
    GAME_FUNC(char_side_effect_pair_create, 0x151BD2F8, 308),
};
} // namespace

// A const at namespace scope has internal linkage by default; extern lets other files link to it.
extern const FunctionTable char_kind_effect_functions = functions;

} // namespace game

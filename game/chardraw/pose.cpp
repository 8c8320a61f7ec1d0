// The joint-matrix store, a character's root placement and pose, the key
// fetch from the cartridge, and the frame-end conversion.
#include "game/chardraw/pose.h"

#include <algorithm>

#include "game/characters/anim_state.h"
#include "game/characters/char_type_info.h"
#include "game/characters/character_frame.h"
#include "game/characters/character_life.h"
#include "game/characters/character_record.h"
#include "game/characters/visibility.h"
#include "game/chardraw/decompose.h"
#include "game/chardraw/looks.h"
#include "game/chardraw/model_emission.h"
#include "game/chardraw/type_assets.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/gfx/viewports.h"
#include "game/kernel/cart_reads.h"
#include "game/kernel/scheduler.h"
#include "game/kernel/standard_library.h"
#include "game/player/player_state.h"
#include "game/kit.h"
#include "game/char_behaviours/owned_characters.h"
#include "game/gfx/skeletal_pose.h"

namespace game {

using namespace pose_data;
namespace cr = character_record;
namespace as = anim_state;

namespace {

// Reads of this many bytes or more go through DMA, whose length read_rom rounds up to 16.
constexpr uint32_t direct_read_limit = 200;
constexpr uint16_t no_animation = 0xFFFF;
constexpr uint8_t joint_list_end = 255;
constexpr uint8_t hidden_everywhere = 0x0F;
constexpr uint32_t max_views = 4;
// Types whose pose writes four matrices fewer than their skeleton's joints.
constexpr uint8_t short_pose_types[] = {59, 117, 130, 136, 144, 150, 152, 156, 157, 159, 160, 177, 178, 180};

// Next multiple of 16: 17 becomes 32, and 32 stays 32.
uint32_t round16(uint32_t v) { return (v + 15) & ~15u; }

// Room for n more matrices in this frame's buffer.
bool store_has_room(uint8_t* rdram, uint32_t n) {
    // Measured from the base of the buffer, so it covers all matrices already claimed. An exact
    // fit passes: 10 used plus 5 more with a capacity of 15.
    const uint32_t used = read_u32(rdram, char_matrix_cursor) + matrix_size * n - read_u32(rdram, char_matrix_base);
    return used <= matrix_size * read_u16(rdram, char_matrix_capacity);
}

// Must go with each advance of the cursor, because char_matrices_to_fixed converts just this many
// matrices.
void count_matrices(uint8_t* rdram, uint32_t n) {
    write_u16(rdram, char_matrix_count, static_cast<uint16_t>(read_u16(rdram, char_matrix_count) + n));
}

// A null character, or one without player state, counts as not aiming.
bool in_first_person(uint8_t* rdram, vaddr character) {
    const vaddr state = character != 0 ? load(rdram, character, cr::player_state) : 0;
    return state != 0 && load(rdram, state, player_state::aim_requested) != 0;
}

// A character that must be posed even where nobody sees it.
bool always_posed(uint8_t* rdram, recomp_context* ctx, vaddr c, uint32_t slot) {
    if ((load(rdram, c, cr::draw_flags) & 0x20) != 0 || in_first_person(rdram, c)) return true;
    // The mask has 32 bits, so the slot is tested before the shift.
    if (slot < 32 && (read_u32(rdram, char_ridden_mask) >> slot & 1) != 0) return true;
    // A character of type 138 is also posed when its first child is the one aiming.
    return load(rdram, c, cr::type) == 138 &&
           in_first_person(rdram, U32(fn::char_nth_child(rdram, ctx, ptr(c), 0u)));
}

// Reads len bytes of cartridge data at rom into RAM.
void read_rom(uint8_t* rdram, recomp_context* ctx, uint32_t rom, vaddr to, uint32_t len) {
    if (len < direct_read_limit) {
        fn::rom_read_direct(rdram, ctx, rom, into(to), len);
    } else {
        // DMA may write up to 15 bytes beyond len, so the destination needs that slack;
        // anim_key_bytes allows for it.
        fn::rom_dma_read(rdram, ctx, rom, into(to), round16(len), 1u);
    }
}

// Fills the translation row and the fourth column (0, 0, 0, 1). The 3x3 part is the caller's job.
void write_root(uint8_t* rdram, vaddr m, float tx, float ty, float tz) {
    write_f32(rdram, m + 48, tx);
    write_f32(rdram, m + 52, ty);
    write_f32(rdram, m + 56, tz);
    for (uint32_t r = 0; r < 4; r++) write_f32(rdram, m + 16 * r + 12, r == 3 ? 1.0f : 0.0f);
}

// Builds the root matrix at m; false when the owner it hangs on has no
// matrices this frame.
bool build_root(uint8_t* rdram, recomp_context* ctx, vaddr c, vaddr m) {
    const uint8_t owner_slot = load(rdram, c, cr::owner);
    const uint8_t misc = load(rdram, c, cr::catch_flags);
    const float sx = load(rdram, c, cr::scale_x), sy = load(rdram, c, cr::scale_y);
    // The owner is stored as slot number plus one, with 0 for none: 3 means slot 2. Numbers above
    // slot_count are treated as no owner.
    const vaddr owner = owner_slot != 0 && owner_slot <= character_data::slot_count ? character_of_slot(owner_slot - 1u) : 0;
    const auto owner_joint = [&]() -> vaddr {
        const vaddr joints = load(rdram, owner, cr::joints);
        return joints == 0 ? 0 : joints + matrix_size * load(rdram, c, cr::link_arg);
    };
    // With bit 0x10 clear the character takes on the owner joint's orientation as well as its
    // position. With the bit set it keeps its own angles, built further down, and takes the
    // position alone.
    if (owner != 0 && (misc & 0x10) == 0) {
        const vaddr j = owner_joint();
        if (j == 0) return false;
        const float scales[3] = {sx, sy, sx};
        for (uint32_t r = 0; r < 3; r++) {
            float row[3] = {read_f32(rdram, j + 16 * r), read_f32(rdram, j + 16 * r + 4), read_f32(rdram, j + 16 * r + 8)};
            // Dividing each row by its length removes the scale carried by the owner's joint. A
            // row of length 2 comes back to 1, leaving just this character's own scale.
            if ((misc & 0x04) != 0) {
                const float length = fn::fast_vec3_length(rdram, ctx, ptr(j + 16 * r));
                for (float& v : row) v = v / length;
            }
            for (uint32_t k = 0; k < 3; k++) write_f32(rdram, m + 16 * r + 4 * k, row[k] * scales[r]);
        }
        write_root(rdram, m, read_f32(rdram, j + 48), read_f32(rdram, j + 52), read_f32(rdram, j + 56));
        return true;
    }
    fn::mtx_rotate_scale(rdram, ctx, into(m), load(rdram, c, cr::pitch), load(rdram, c, cr::facing),
                         load(rdram, c, cr::lean_angle), sx, sy, sx);
    float t[3] = {0, 0, 0};
    // The character whose animation state and draw offset apply below: the owner if there is one,
    // else the character itself.
    vaddr placed = c;
    if (owner != 0) {
        placed = owner;
        if (const vaddr j = owner_joint()) {
            for (uint32_t i = 0; i < 3; i++) t[i] = read_f32(rdram, j + 48 + 4 * i);
        }
    } else {
        t[0] = load(rdram, c, cr::pos[0]);
        // The type's height grows with the scale: a y of 100, a height of 40 and a scale of 1.5
        // give 160.
        t[1] = load(rdram, c, cr::pos[1]) + sy * load(rdram, c, cr::type_height);
        t[2] = load(rdram, c, cr::pos[2]);
    }
    const vaddr state = load(rdram, placed, cr::anim_state);
    // Applies when there is a state but no key data. char_pose_joints hands its own scaled offset
    // to the skeleton pose separately.
    if (state != 0 && load(rdram, state, as::data_key) == 0) {
        t[1] = t[1] + static_cast<float>(load(rdram, placed, cr::draw_offset));
    }
    write_root(rdram, m, t[0], t[1], t[2]);
    return true;
}

} // namespace

// Must run before the first pose of a frame. It picks the buffer by frame parity and resets
// cursor, base and count together, so the room check and the later conversion start from the same
// place. The other parity's buffer is left alone.
RECOMP_FUNC void char_draw_buffers_swap(uint8_t* rdram, recomp_context*) {
    const vaddr buffer = read_u32(rdram, char_matrix_buffers + 4 * (read_u8(rdram, frame_parity) & 1));
    write_u32(rdram, char_matrix_cursor, buffer);
    write_u32(rdram, char_matrix_base, buffer);
    write_u16(rdram, char_matrix_count, 0);
}

// Converts in place from the start of the buffer, which works because matrices are claimed back to
// back and counted as the cursor moves. Code that needs float matrices has to run before this.
RECOMP_FUNC void char_matrices_to_fixed(uint8_t* rdram, recomp_context* ctx) {
    if (const uint16_t count = read_u16(rdram, char_matrix_count)) {
        fn::mtx_to_fixed_many(rdram, ctx,
                              into(read_u32(rdram, char_matrix_buffers + 4 * (read_u8(rdram, frame_parity) & 1))),
                              U32(count));
    }
    // Set even when the count was zero.
    write_u8(rdram, char_matrices_fixed, 1);
}

// Returns how many matrices a pose of this type takes from the store, or 0 for a type out of
// range. A listed type with 20 joints gives 16. Room checks, cursor moves and reflection copies
// must use this number, not the joint count.
RECOMP_FUNC void func_1502DB20(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t type = U32(ctx->r4) & 0xFF;
    if (type >= type_assets::type_count) {
        ctx->r2 = 0;
        return;
    }
    const uint32_t n = type_half(rdram, type_assets::char_type_joint_counts, type);
    const bool short_pose = std::find(std::begin(short_pose_types), std::end(short_pose_types), type) != std::end(short_pose_types);
    ctx->r2 = short_pose ? low32(int64_t{n} - 4) : n;
}

// Upper bound on what anim_keys_fetch writes, used to size its buffer; any change to the alignment
// or reads there must be matched here. A key size of 30 gives 15 + 3 + 60 + 15 + 15 + 1 + 30 + 15
// = 154 bytes for a channel.
uint32_t anim_key_bytes(uint8_t* rdram, vaddr state) {
    if (state == 0) return 0;
    // The second channel counts just while a blend is running, the same test as in
    // anim_keys_fetch.
    const uint32_t channels = load(rdram, state, as::blend_weight) > 0 ? 2 : 1;
    const uint8_t sizes[2] = {load(rdram, state, as::header_frame_bytes), load(rdram, state, as::prev_frame_bytes)};
    uint32_t bytes = 0;
    // Per channel: alignment, the odd start, two keys, the DMA's rounding,
    // then for the last key the first key again the same way.
    for (uint32_t c = 0; c < channels; c++) bytes += 15 + 3 + 2 * sizes[c] + 15 + 15 + 1 + sizes[c] + 15;
    return bytes;
}

// For each channel, loads the key at the current frame and the one to blend toward. It leaves the
// address of the first in pose_word and the byte distance to the second in pose_state. When a
// character is given, its own state replaces the state argument.
RECOMP_FUNC void anim_keys_fetch(uint8_t* rdram, recomp_context* ctx) {
    vaddr state = U32(ctx->r4);
    const vaddr c = U32(ctx->r5);
    vaddr buffer = U32(ctx->r6);
    StackFrame frame(rdram, ctx, 0x20);
    if (c != 0) {
        // The reset comes before the state is read, so the state used is the one in place
        // afterwards.
        if (load(rdram, c, cr::anim_id) == no_animation) fn::char_anim_reset(rdram, ctx, into(c));
        state = load(rdram, c, cr::anim_state);
    }
    if (state == 0) return;
    const uint32_t channels = load(rdram, state, as::blend_weight) > 0 ? 2 : 1;
    for (uint32_t ch = 0; ch < channels; ch++) {
        const uint32_t size = read_u8(rdram, state + (ch == 0 ? as::header_frame_bytes : as::prev_frame_bytes));
        const vaddr step = state + as::pose_state + ch;
        const vaddr key_ptr = state + as::pose_word + 4 * ch;
        if (size == 0) {
            write_u8(rdram, step, 0);
            continue;
        }
        const uint32_t data = read_u32(rdram, state + as::data_key + 4 * ch);
        if (data == 0) continue;
        buffer = round16(buffer);
        const float t = read_f32(rdram, state + as::frame + 4 * ch);
        const float frames = read_f32(rdram, state + as::frame_count + 4 * ch);
        int32_t k = trunc_w_s(t);
        // A time at or past the end falls back to the last frame: with 30 frames, 30.5 gives 29.
        if (frames <= static_cast<float>(k)) k = trunc_w_s(frames - 1.0f);
        // The stride is stored less one, so a stored 0 means a key for every frame.
        const int32_t stride = read_u8(rdram, state + (ch == 0 ? as::header_key_stride : as::prev_key_stride)) + 1;
        if (stride >= 2) {
            // With a stride above 1 the frame number becomes a key number, and the last frame
            // rounds up to reach the final key. With 30 frames and a stride of 4, frame 27 uses
            // key 6 and frame 29 uses (29 + 3) / 4 = key 8.
            k = frames - 1.0f <= static_cast<float>(k) ? trunc_w_s((frames - 1.0f + static_cast<float>(stride - 1)) / static_cast<float>(stride))
                                                       : k / stride;
        }
        uint32_t src = data + size * U32(k);
        // The read starts on a 4-byte boundary of the cartridge, so m bytes of the preceding data
        // come first and the key itself begins at buffer + m.
        const uint32_t m = src % 4;
        src -= m;
        // There is no next key in the last frame. With 30 frames, 28.5 still reads two keys in a
        // row, while 29.0 reads one and fetches the first key separately.
        const bool last = t + 1.0f >= frames;
        uint32_t len = last ? size : 2 * size;
        if (!last) write_u8(rdram, step, static_cast<uint8_t>(size));
        len += m;
        write_u32(rdram, key_ptr, buffer + m);
        read_rom(rdram, ctx, src, buffer, len);
        buffer += len;
        if (last) {
            // The first key follows the last one.
            buffer = round16(buffer);
            const uint32_t m2 = data % 2;
            read_rom(rdram, ctx, data - m2, buffer, m2 + size);
            // The two keys aren't adjacent here, so the distance is measured. A 20-byte key at
            // offset 0 ends at 20; the first key's read starts at 32, and with an odd source
            // address the distance is 33.
            write_u8(rdram, step, static_cast<uint8_t>(buffer + m2 - read_u32(rdram, key_ptr)));
            buffer += m2 + size;
        }
    }
}

// Poses one character for the frame: fills in missing scales, decides whether a pose is needed,
// builds the root matrix, then either stores that alone (single nonzero) or has char_pose_joints
// pose the whole skeleton. Needs the store reset by char_draw_buffers_swap first.
RECOMP_FUNC void char_pose_build(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t slot = U32(ctx->r4);
    const uint32_t single = U32(ctx->r5);
    const vaddr c = character_of_slot(slot);
    // A scale of exactly 0 is taken as unset; the default goes into the base scale too.
    if (load(rdram, c, cr::scale_x) == 0.0f) {
        const float d = read_f32(rdram, default_scale_x);
        store(rdram, c, cr::scale_x, d);
        store(rdram, c, cr::base_scale_x, d);
    }
    if (load(rdram, c, cr::scale_y) == 0.0f) {
        const float d = read_f32(rdram, default_scale_y);
        store(rdram, c, cr::scale_y, d);
        store(rdram, c, cr::base_scale_y, d);
    }
    if (!always_posed(rdram, ctx, c, slot)) {
        if ((load(rdram, c, cr::idle_bits) & hidden_everywhere) == hidden_everywhere) return;
        // Views 0 up to current_viewport, which holds the last view drawn in
        // the previous frame at this point.
        const int32_t last = std::min(read_s32(rdram, current_viewport), static_cast<int32_t>(max_views) - 1);
        bool seen = false;
        // One view with nonzero alpha is enough, and the search stops there.
        for (int32_t v = 0; v <= last && !seen; v++) seen = fn::char_view_alpha(rdram, ctx, ptr(c), U32(v)) != 0;
        if (!seen) return;
    }
    write_u8(rdram, character_data::current_slot, static_cast<uint8_t>(slot));
    StackFrame frame(rdram, ctx, 0x60);
    const vaddr root = frame.at(0x18);
    // The root is built in a stack frame first, so a failure takes nothing from the store.
    if (!build_root(rdram, ctx, c, root)) return;
    if (single != 0) {
        // The single matrix obeys the store's capacity like every pose.
        if (!store_has_room(rdram, 1)) return;
        const vaddr m = read_u32(rdram, char_matrix_cursor);
        // Pointer, copy, cursor and count belong together; leaving out the count would keep the
        // last matrix out of the fixed-point conversion.
        store(rdram, c, cr::joints, m);
        fn::memcpy(rdram, ctx, into(m), ptr(root), matrix_size);
        write_u32(rdram, char_matrix_cursor, m + matrix_size);
        count_matrices(rdram, 1);
        return;
    }
    fn::char_pose_joints(rdram, ctx, ptr(root), slot);
}

// Makes sure of model, animation state and store room, in that order, before gathering the pose's
// inputs. Without a model or room it sets joints to 0, which drawing code such as player_band_draw
// and the reflections tests before using the matrices.
RECOMP_FUNC void char_pose_joints(uint8_t* rdram, recomp_context* ctx) {
    using namespace type_assets;
    const vaddr root = U32(ctx->r4);
    const uint32_t slot = U32(ctx->r5);
    const vaddr c = character_of_slot(slot);
    const uint8_t type = load(rdram, c, cr::type);
    if (type >= type_count) return;
    if (type_word(rdram, char_type_models, type) == 0) {
        const gpr failed = fn::char_type_load_model(rdram, ctx, U32(type), 0u,
                                                    ptr(load(rdram, c, cr::placement_rec)), 1u,
                                                    U32(load(rdram, c, cr::sub_flags)));
        // Both the result and the table are checked, so a load that reports success without
        // leaving a model also counts as failed.
        if (failed != 0 || type_word(rdram, char_type_models, type) == 0) {
            store(rdram, c, cr::joints, 0u);
            return;
        }
    }
    if (load(rdram, c, cr::anim_state) == 0) {
        if (fn::char_anim_state_init(rdram, ctx, into(c), 0u, 0u, 1.0f) != 0) return;
        // A type with fewer than two joints may go on without an animation state.
        if (type_half(rdram, char_type_joint_counts, type) >= 2 && load(rdram, c, cr::anim_state) == 0) return;
    }
    const uint32_t n = U32(fn::func_1502DB20(rdram, ctx, U32(type)));
    if (!store_has_room(rdram, n)) {
        store(rdram, c, cr::joints, 0u);
        return;
    }
    fn::char_type_keep_alive(rdram, ctx, ptr(c));
    // Has to be taken before skel_pose_matrices, which moves the cursor past the matrices it
    // writes.
    store(rdram, c, cr::joints, read_u32(rdram, char_matrix_cursor));

    // The work areas: the joint flags and the fetched keys, each as large
    // as this type's data needs (at least what the game sets aside).
    const uint32_t joints = type_half(rdram, char_type_joint_counts, type);
    const uint32_t flag_bytes = round16(std::max(min_joint_flags, joints));
    const uint32_t key_bytes = round16(std::max(min_key_bytes, anim_key_bytes(rdram, load(rdram, c, cr::anim_state))));
    constexpr uint32_t offsets_bytes = 0x80;
    // The extra 16 bytes cover the shift of up to 15 when the key area is aligned below.
    StackFrame frame(rdram, ctx, 0x20 + offsets_bytes + flag_bytes + key_bytes + 16);
    const vaddr offsets = frame.at(0x20);
    const vaddr flags = offsets + offsets_bytes;
    const vaddr keys = round16(flags + flag_bytes);

    vaddr flags_arg = 0;
    const vaddr info = char_type_info_of(rdram, type);
    // A list number of 0 means no joint flags, and the pose then gets a null pointer in their
    // place.
    if (const uint8_t list_no = info != 0 ? load(rdram, info, char_type_info::has_look_state) : 0) {
        write_u8(rdram, look_hook_counter, 0);
        // Cleared first because the list names just some of the joints; the rest must read as 0.
        fn::bzero(rdram, ctx, into(flags), static_cast<int32_t>(joints));
        // The list holds pairs of joint number and flag, ended by 255. Pairs for joints this type
        // doesn't have are skipped, keeping writes inside the flag area.
        for (vaddr p = read_u32(rdram, joint_flag_lists + 4 * list_no); p != 0 && read_u8(rdram, p) != joint_list_end; p += 2) {
            const uint8_t joint = read_u8(rdram, p);
            if (joint < joints) write_u8(rdram, flags + joint, read_u8(rdram, p + 1));
        }
        flags_arg = flags;
    }
    write_u16(rdram, offsets, offsets_end);
    fn::func_15033FE0(rdram, ctx, into(offsets), slot);
    fn::anim_keys_fetch(rdram, ctx, nullptr, into(c), into(keys));
    // The offset is dropped while the cutscene flag is 1. Otherwise it is scaled and cut toward
    // zero: 1.5 times -5 gives -7.
    const int16_t dy = read_u8(rdram, cutscene_flag) == 1
                           ? 0
                           : static_cast<int16_t>(trunc_w_s(load(rdram, c, cr::scale_y) *
                                                            static_cast<float>(load(rdram, c, cr::draw_offset))));
    fn::skel_pose_matrices(rdram, ctx, into(char_matrix_cursor), ptr(root), ptr(load(rdram, c, cr::anim_state)),
                           ptr(type_word(rdram, char_type_skeletons, type)), n, ptr(offsets), ptr(flags_arg),
                           U32(static_cast<int32_t>(dy)));
    store(rdram, c, cr::root_key_angle, static_cast<uint16_t>(read_u32(rdram, root_key_value)));

    const int32_t cycle = read_s32(rdram, root_cycle_length);
    // With a cycle of zero, the root motion fields and the animation rate stay as they are.
    if (cycle != 0) {
        // The cycle counts in 1/32 units and the displacement in 1/32768: 64 gives a length of
        // 2.0, and 49152 a position of 1.5.
        const float length = static_cast<float>(cycle) * 0.03125f;
        const float d = static_cast<float>(read_s32(rdram, root_displacement)) / 32768.0f;
        uint8_t event_flags = load(rdram, c, cr::anim_flags);
        // Flag 0x04 moves the old position back by one cycle so the difference stays right across
        // the wrap. With a length of 2.0, an old 1.9 and a new 0.1, the old becomes -0.1 and the
        // step 0.2. This must come before the subtraction below.
        if ((event_flags & 0x04) != 0) store(rdram, c, cr::root_motion_pos, load(rdram, c, cr::root_motion_pos) - length);
        // Receives the distance the root moved since the stored position, which is then brought up
        // to date for the next pose.
        store(rdram, c, cr::turn_speed_floor, d - load(rdram, c, cr::root_motion_pos));
        store(rdram, c, cr::root_motion_pos, d);
        // Flag 0x02 replaces the measured step with the character's speed for this one pose, then
        // clears itself and 0x01. The next pose that finds 0x02 clear sets 0x01 again.
        if ((event_flags & 0x02) != 0) {
            event_flags &= ~0x03;
            store(rdram, c, cr::turn_speed_floor, load(rdram, c, cr::speed));
        } else {
            event_flags |= 0x01;
        }
        store(rdram, c, cr::anim_flags, event_flags);
        const vaddr state = load(rdram, c, cr::anim_state);
        if ((load(rdram, c, cr::move_anim_flags) & 0x40) != 0 && state != 0) {
            // Matches the playback rate to the movement speed. At scale 1, a length of 2.0 over 40
            // frames is 0.05 a frame, so a speed of 0.1 gives a ratio of 2 and a rate of 1.0.
            const float per_frame = load(rdram, c, cr::scale_x) * length / load(rdram, state, as::frame_count);
            store(rdram, state, as::rate, (load(rdram, c, cr::speed) / per_frame) * 0.5f);
        }
    }
    // The pose has moved the cursor past its matrices.
    count_matrices(rdram, n);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(char_draw_buffers_swap, 0x1502C380, 0),
    GAME_FUNC(anim_keys_fetch, 0x1502D824, 0),
    GAME_FUNC(char_pose_joints, 0x1502DB84, 0),
    GAME_FUNC(func_1502DB20, 0x1502DB20, 0),
    GAME_FUNC(char_pose_build, 0x1502DF38, 0),
    GAME_FUNC(char_matrices_to_fixed, 0x1502E474, 0),
};
} // namespace

extern const FunctionTable pose_functions = functions;

} // namespace game

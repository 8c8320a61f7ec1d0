// Trigger bytes, talk triggers, the conversation box and a talking face.
#include <algorithm>

#include "game/characters/character_frame.h"
#include "game/characters/character_record.h"
#include "game/characters/talk.h"
#include "game/frame.h"
#include "game/kernel/heap.h"
#include "game/kernel/standard_library.h"
#include "game/player/player_state.h"
#include "game/kit.h"
#include "game/audio/speech.h"
#include "game/characters/expressions.h"
#include "game/dialogue/dialogue_box.h"
#include "game/dialogue/speech.h"
#include "game/kernel/segment_library.h"
#include "game/framework/asset_tree.h"

namespace game {

namespace {

namespace cr = character_record;
namespace ps = player_state;
using namespace talk_data;

constexpr vaddr current_room = 0x800BE9F0;
constexpr uint8_t latched = 0x80;

vaddr state_of_slot(uint8_t* rdram, uint32_t n) {
    return n < character_data::slot_count ? load(rdram, character_of_slot(n), cr::player_state) : 0;
}

bool bit_set(uint8_t* rdram, vaddr bits, uint32_t n) { return (read_u8(rdram, bits + (n >> 3)) >> (n & 7)) & 1; }

// A conversation asset: the text (+0), the speech ids (+8) and their size in bytes (+0xC).
vaddr download(uint8_t* rdram, recomp_context* ctx, uint32_t id) {
    return U32(
        fn::asset_download(rdram, ctx, nullptr, 2u, nullptr, 3u, text_path, uint32_t{read_u8(rdram, language)}, id));
}

void copy(uint8_t* rdram, recomp_context* ctx, vaddr to, vaddr from, uint32_t count) {
    fn::memcpy(rdram, ctx, into(to), ptr(from), count);
}

vaddr alloc(uint8_t* rdram, recomp_context* ctx, uint32_t size) {
    return heap::alloc(rdram, ctx, {size, heap::Owner::level, heap::Align::mode0, heap::Direction::lowest, heap::Policy::fatal});
}

} // namespace

RECOMP_FUNC void player_state_byte_set(uint8_t* rdram, recomp_context* ctx) {
    const vaddr state = state_of_slot(rdram, U32(ctx->r4) & 0xFF);
    if (state == 0) return;
    const uint8_t v = static_cast<uint8_t>(U32(ctx->r6));
    store(rdram, state, ps::trigger[U32(ctx->r5) != 0 ? 1 : 0], v != 0 ? static_cast<uint8_t>(v | latched) : uint8_t{0});
}

RECOMP_FUNC void player_trigger_bytes_clear(uint8_t* rdram, recomp_context* ctx) {
    const vaddr state = state_of_slot(rdram, U32(ctx->r4) & 0xFF);
    if (state == 0) return;
    for (uint32_t i = 0; i < 2; i++) {
        const uint8_t v = load(rdram, state, ps::trigger[i]);
        if (v != 0 && !(v & latched)) store(rdram, state, ps::trigger[i], 0);
    }
}

RECOMP_FUNC void flag_bit_locate(uint8_t* rdram, recomp_context* ctx) {
    const int32_t n = S32(ctx->r4);
    if (const vaddr index_out = U32(ctx->r5)) write_u32(rdram, index_out, static_cast<uint32_t>(n >> 3));
    if (const vaddr mask_out = U32(ctx->r6)) write_u32(rdram, mask_out, 1u << (n & 7));
}

// The bit's byte and mask come from flag_bit_locate, so a replacement of it
// is what every test of a kind's text reads.
RECOMP_FUNC void trigger_kind_has_text(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t n = U32(ctx->r4) & 0xFF;
    StackFrame frame(rdram, ctx, 0x20);
    const vaddr index = frame.at(0x18), mask = frame.at(0x1C);
    fn::flag_bit_locate(rdram, ctx, static_cast<int32_t>(n), into(index), into(mask));
    ctx->r2 = (read_u8(rdram, text_kinds + read_u32(rdram, index)) & read_u32(rdram, mask)) != 0 ? 1 : 0;
}

RECOMP_FUNC void player_trigger_set(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4), e = U32(ctx->r5);
    const uint32_t which = U32(ctx->r6);
    uint8_t kind = static_cast<uint8_t>(U32(ctx->r7));
    if (c == 0 || load(rdram, c, cr::class_word) == 0 || load(rdram, c, cr::player) == cr::not_a_player) return;
    const vaddr state = load(rdram, c, cr::player_state);
    if (state == 0) return;
    if (kind == 43 || kind == 44) {
        write_u8(rdram, talk_kind, kind);
        write_u32(rdram, talk_entity, e);
        kind = 42;
    } else if (fn::trigger_kind_has_text(rdram, ctx, uint32_t{kind}) != 0) {
        write_u8(rdram, talk_kind, kind);
        if (!bit_set(rdram, done_bits, kind)) kind = 26;
    }
    const uint32_t i = which != 0 ? 1 : 0;
    if (load(rdram, state, ps::trigger[i]) & latched) return;
    store(rdram, state, ps::trigger[i], kind);
    if (i == 1) store(rdram, state, ps::trigger_entity, static_cast<uint8_t>((e - read_u32(rdram, level_entities)) / 52));
}

RECOMP_FUNC void talk_dialogue_open(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t mode = U32(ctx->r4);
    const bool intro = mode == 0 && !(read_u8(rdram, progress_byte) & intro_heard);
    const uint8_t id = read_u8(rdram, talk_kind);
    StackFrame frame(rdram, ctx, 0x30);
    const vaddr asset = download(rdram, ctx, id);
    if (asset == 0) return;
    write_u32(rdram, text_asset, asset);
    write_u8(rdram, speech_index, 0);
    vaddr speech = read_u32(rdram, asset + 8);
    uint32_t count = read_u32(rdram, asset + 0xC) / 2;
    vaddr text = read_u32(rdram, asset);
    write_u32(rdram, intro_asset, 0);
    if (intro) {
        const vaddr first = download(rdram, ctx, intro_id);
        if (first != 0) {
            write_u32(rdram, intro_asset, first);
            const vaddr a = read_u32(rdram, first), b = text;
            const uint32_t la = U32(fn::strlen(rdram, ctx, ptr(a))), lb = U32(fn::strlen(rdram, ctx, ptr(b)));
            const vaddr joined = alloc(rdram, ctx, la + lb + 2);
            copy(rdram, ctx, joined, a, la);
            write_u8(rdram, joined + la, 0xBD);
            copy(rdram, ctx, joined + la + 1, b, lb + 1);
            write_u32(rdram, joined_text, joined);
            const uint32_t first_count = read_u32(rdram, first + 0xC) / 2;
            const vaddr ids = alloc(rdram, ctx, 2 * (first_count + count));
            copy(rdram, ctx, ids, read_u32(rdram, first + 8), 2 * first_count);
            copy(rdram, ctx, ids + 2 * first_count, speech, 2 * count);
            speech = ids;
            count += first_count;
            text = joined;
        }
    }
    write_u32(rdram, speech_list, speech);
    write_u8(rdram, speech_count, static_cast<uint8_t>(count));
    write_u8(rdram, box_open, 1);

    uint32_t flags = 0x00038013;
    if ((intro || mode != 0 || !bit_set(rdram, done_bits, id)) && read_u8(rdram, box_hold) == 0) flags |= 0x60;
    if (mode != 0 || id == 66) flags |= 0x80;
    for (uint32_t i = 0; i < 0x30; i += 4) write_u32(rdram, message + i, 0);
    write_u32(rdram, message, flags);
    write_u32(rdram, message + 4, text);
    write_u8(rdram, message + 8, 1);
    write_u16(rdram, message + 0x26, 100);
    write_u16(rdram, message + 0x24, 0);
    write_u8(rdram, message + 0x2B, 0);
    for (uint32_t i = 0; i < 3; i++) write_u8(rdram, message + 0x28 + i, 0xFF);
    const float positions[] = {78.0f, 48.0f, 9.0f};
    for (uint32_t i = 0; i < 3; i++) {
        write_f32(rdram, layout + 4 * i, positions[i]);
        write_u32(rdram, message + 0x18 + 4 * i, layout + 4 * i);
    }
    const vaddr b = U32(fn::dialogue_box_create(rdram, ctx, 0u, 0u, 0u, fn::talk_box_callback.address, into(message), 0u));
    write_u32(rdram, box, b);
    if (b != 0) write_u8(rdram, b + 0x14, 0);
}

RECOMP_FUNC void talk_dialogue_watch(uint8_t* rdram, recomp_context* ctx) {
    if (read_u8(rdram, box_open) == 0) return;
    const vaddr b = read_u32(rdram, box);
    if (b != 0 && read_u8(rdram, b + 0x15) != 0) return;
    fn::talk_dialogue_close(rdram, ctx);
    const int32_t room = read_s32(rdram, current_room);
    if (room != 41 && room != 46) write_u8(rdram, progress_byte, read_u8(rdram, progress_byte) | intro_heard);
    if (const vaddr e = read_u32(rdram, talk_entity)) {
        write_u8(rdram, e + 0x14, 1);
        write_u32(rdram, talk_entity, 0);
    }
}

RECOMP_FUNC void talk_dialogue_idle(uint8_t* rdram, recomp_context* ctx) { ctx->r2 = read_u8(rdram, box_open) == 0 ? 1 : 0; }

RECOMP_FUNC void talk_dialogue_close(uint8_t* rdram, recomp_context* ctx) {
    write_u8(rdram, box_open, 0);
    fn::dialogue_box_destroy(rdram, ctx, into(read_u32(rdram, box)));
    if (const vaddr a = read_u32(rdram, text_asset)) heap::free(rdram, ctx, a);
    write_u32(rdram, text_asset, 0);
    if (const vaddr intro = read_u32(rdram, intro_asset)) {
        heap::free(rdram, ctx, intro);
        heap::free(rdram, ctx, read_u32(rdram, joined_text));
        heap::free(rdram, ctx, read_u32(rdram, speech_list));
        write_u32(rdram, intro_asset, 0);
    }
    // The freed list is no longer played from.
    write_u32(rdram, speech_list, 0);
    fn::voice_stream_set_volume(rdram, ctx, 0u, 22050u);
}

RECOMP_FUNC void talk_speech_next(uint8_t* rdram, recomp_context* ctx) {
    const vaddr list = read_u32(rdram, speech_list);
    const uint8_t index = read_u8(rdram, speech_index);
    if (list == 0 || index == read_u8(rdram, speech_count)) return;
    if (const uint16_t id = read_u16(rdram, list + 2 * index)) fn::sound_play_speech(rdram, ctx, uint32_t{id}, 32767u,
                                                                                     64u);
    write_u8(rdram, speech_index, static_cast<uint8_t>(index + 1));
}

RECOMP_FUNC void talk_box_callback(uint8_t* rdram, recomp_context* ctx) {
    if (U32(ctx->r6) == 32) fn::talk_speech_next(rdram, ctx);
}

RECOMP_FUNC void music_sync_char_events(uint8_t* rdram, recomp_context* ctx) {
    StackFrame frame(rdram, ctx, 0x120);
    const vaddr buffer = frame.at(0x18);
    while (fn::speech_message_read(rdram, ctx, into(buffer), 256u) != 0) {
        if (read_u8(rdram, buffer) != marker_kind) continue;
        uint32_t value = 0;
        for (uint32_t i = 4; i < 8; i++) value = value << 7 | (read_u8(rdram, buffer + i) & 0x7F);
        uint32_t t = value / 367;
        if (t == 0) t = 20;
        const uint8_t slot = read_u8(rdram, marked_character);
        const vaddr c = slot < character_data::slot_count ? character_of_slot(slot) : 0;
        fn::talk_expression_command(rdram, ctx, into(c), static_cast<uint32_t>(read_u8(rdram, buffer + 3) - 1), t);
    }
}

RECOMP_FUNC void lip_sync_reset(uint8_t* rdram, recomp_context*) {
    write_u32(rdram, mouth_mode, 0);
    write_u32(rdram, mouth_step, 0);
}

RECOMP_FUNC void talk_expression_command(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const int32_t cmd = S32(ctx->r5);
    uint32_t t = U32(ctx->r6);
    if (c == 0) return;
    if (S32(fn::char_expression_count(rdram, ctx, ptr(c))) <= 0) {
        write_u32(rdram, mouth_mode, cmd != 0 ? 1 : 0);
        if (cmd == 0) store(rdram, c, cr::mouth_open, 0);
        return;
    }
    if (cmd == 0) {
        write_u32(rdram, mouth_mode, 0);
        store(rdram, c, cr::expression_time, 20);
        fn::char_expression_force(rdram, ctx, into(c), 0u, 10u);
    } else if (cmd == 1) {
        store(rdram, c, cr::expression_time, 0xFFFE);
        write_u32(rdram, mouth_mode, 2);
    } else {
        store(rdram, c, cr::expression_time, 0xFFFE);
        if (t != 0) t = std::min<uint32_t>(std::max<int32_t>(static_cast<int32_t>(t), 1), 20);
        fn::char_expression_force(rdram, ctx, into(c), static_cast<uint32_t>(cmd), t);
    }
}

RECOMP_FUNC void talk_mouth_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const uint32_t mode = read_u32(rdram, mouth_mode);
    if (mode == 0 || c == 0) return;
    const int32_t level = read_s32(rdram, voice_level);
    if (mode == 1) {
        store(rdram, c, cr::mouth_open, level >= 1000 ? 1 : 0);
    } else if (level > 1000 && load(rdram, c, cr::face_frame_timer) - read_s32(rdram, character_frame::frame_ticks) < 0) {
        uint32_t step = read_u32(rdram, mouth_step) + 1;
        if (step >= 5) step = 0;
        store(rdram, c, cr::face_frame, static_cast<uint8_t>(read_u32(rdram, mouth_shapes + 4 * step)));
        const int32_t r = S32(fn::util_random(rdram, ctx)) % 7;
        store(rdram, c, cr::face_frame_timer, static_cast<uint8_t>(4 + r));
        write_u32(rdram, mouth_step, step);
    }
    write_u32(rdram, voice_level, 0);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(lip_sync_reset, 0x15080200, 0),
    GAME_FUNC(music_sync_char_events, 0x15080228, 0),
    GAME_FUNC(talk_mouth_update, 0x15080348, 0),
    GAME_FUNC(talk_expression_command, 0x15080430, 0),
    GAME_FUNC(player_trigger_set, 0x15080500, 0),
    GAME_FUNC(player_state_byte_set, 0x15080620, 0),
    GAME_FUNC(player_trigger_bytes_clear, 0x150806A8, 0),
    GAME_FUNC(flag_bit_locate, 0x15080718, 0),
    GAME_FUNC(trigger_kind_has_text, 0x15080738, 0),
    GAME_FUNC(talk_speech_next, 0x15080784, 0),
    GAME_FUNC(talk_box_callback, 0x150807F4, 0),
    GAME_FUNC(talk_dialogue_open, 0x15080828, 0),
    GAME_FUNC(talk_dialogue_close, 0x15080BE8, 0),
    GAME_FUNC(talk_dialogue_watch, 0x15080C64, 0),
    GAME_FUNC(talk_dialogue_idle, 0x15080CF4, 0),
};
} // namespace

extern const FunctionTable talk_functions = functions;

} // namespace game

// Sound cues of the current character. The sound players are the audio
// code's, reached by console address; the sound tables, the footstep table
// and the marker values are cartridge data.
#include "game/audio/speech.h"
#include "game/char_behaviours/sound_cues.h"

#include <algorithm>

#include "game/audio/names.h"
#include "game/char_behaviours/behaviour_frame.h"
#include "game/characters/char_type_info.h"
#include "game/characters/character_life.h"
#include "game/characters/character_record.h"
#include "game/collision/height_queries.h"
#include "game/frame.h"
#include "game/gfx/viewports.h"
#include "game/hud/refusal_log.h"
#include "game/kit.h"
#include "game/audio/character_sounds.h"
#include "game/audio/sound_channels.h"
#include "game/characters/character_sounds.h"
#include "game/dialogue/speech.h"
#include "game/gfx/leaf_maths.h"

namespace game {

using namespace sound_cues;
using behaviour_frame::current_character;
using behaviour_frame::current_command_word;
namespace cr = character_record;

namespace {

constexpr uint32_t only_when_free = 0x00200000;
constexpr uint32_t chance_and_free = 0xFF200000;
constexpr int32_t stream_playing = 1;

// Volumes and distances of the play routines: a player-controlled character
// hears its voice and effects at fixed distances; speech has no such case.
struct Loudness {
    uint32_t player, other;
    bool fixed_for_player;
};
constexpr Loudness normal{24000, 28000, true};
constexpr Loudness quiet{12000, 14000, true};
constexpr Loudness speech_loudness{28000, 28000, false};
constexpr int32_t player_near = 500, player_far = 2500;

// Step sounds.
constexpr uint32_t step_volume = 32000;
constexpr uint32_t step_id_mask = 0x7FF;
constexpr uint32_t only_type_t = 0x4000, not_type_t = 0x8000;
constexpr uint32_t defer_bit = 0x10000;
constexpr uint32_t deferred_keep = 0xFFFEF800;  // the deferred word without its id and defer bit
constexpr uint32_t surface_ice = 12;             // steps there crunch unless sunk in
constexpr uint32_t surface_under_water = 8;
constexpr float ice_sink_limit = -17.0f;
constexpr uint32_t ice_crunch = 0x9C;
enum StepMode : uint32_t { mode_voice = 0, mode_effect = 2, mode_footstep = 4, mode_once = 6, mode_voice_unique = 7 };

RefusalLog bad_sound_set("a character's sound set has no sound table; its table sounds stay silent");

vaddr current(uint8_t* rdram) { return read_u32(rdram, current_character); }
uint32_t signed_word(int32_t v) { return static_cast<uint32_t>(v); }

bool channel_busy(uint8_t* rdram, recomp_context* ctx, vaddr c, uint32_t channel) {
    switch (channel) {
    case voice: return U32(fn::sound_character_voice_active(rdram, ctx, into(c))) != 0;
    case effect: return U32(fn::sound_character_effect_active(rdram, ctx, into(c))) != 0;
    case speech: return S32(fn::voice_stream_get_state(rdram, ctx)) == stream_playing;
    default: return false;
    }
}

// Entry i of the character's sound table; 0 (no sound) when the set has no
// table in console RAM.
uint32_t table_entry(uint8_t* rdram, vaddr c, uint32_t i) {
    const uint8_t set = load(rdram, c, cr::sound_bank);
    const vaddr table = set < sound_sets ? read_u32(rdram, char_sound_tables + 4 * set) : 0;
    if (!in_ram(table + 4 * i, 4)) {
        bad_sound_set.report();
        return 0;
    }
    return read_u32(rdram, table + 4 * i);
}

uint32_t random_id(uint8_t* rdram, recomp_context* ctx, uint32_t first, uint32_t count) {
    return U32(fn::sound_random_id(rdram, ctx, first, count));
}

bool resolve(uint8_t* rdram, recomp_context* ctx, vaddr c, vaddr at, uint32_t channel) {
    uint32_t w = read_u32(rdram, at);
    if ((w & only_when_free) != 0 && channel_busy(rdram, ctx, c, channel)) return false;
    const uint32_t id = w & 0x7FFF;
    if (id >= first_table_id) {
        const uint32_t e = table_entry(rdram, c, id - first_table_id);
        if (e == 0) return false;
        // The caller's chance and free bit, when it gives any, replace the entry's.
        w = (w & chance_and_free) != 0 ? (w & chance_and_free) | (e & 0x00FFFFFF) : e;
    }
    if ((w >> 16) != 0) {
        const uint32_t r = U32(fn::rand_u32(rdram, ctx)) & 0xFF;
        if ((w >> 24) < r) return false;
        const uint32_t n = (w >> 16) & 0x1F;
        w = n == 0 ? w & 0x7FFF : random_id(rdram, ctx, w & 0x7FFF, n);
    }
    write_u32(rdram, at, w);
    return true;
}

void play_current(uint8_t* rdram, recomp_context* ctx, vaddr play, vaddr stop, Loudness loud) {
    const int32_t near = static_cast<int16_t>(ctx->r4);
    const int32_t far = S32(ctx->r5);
    const vaddr c = current(rdram);
    const uint32_t w = read_u32(rdram, current_command_word);
    StackFrame frame(rdram, ctx, 0x20);
    if (w == 0 && stop != 0) {
        call_address(rdram, ctx, stop, c);
        return;
    }
    const bool player = loud.fixed_for_player && load(rdram, c, cr::camera) != 0;
    call_address(rdram, ctx, play, w & 0xFFFF, c, player ? loud.player : loud.other,
                 signed_word(player ? player_near : near), signed_word(player ? player_far : far));
}

bool resolve_current(uint8_t* rdram, recomp_context* ctx, uint32_t channel) {
    return U32(fn::char_sound_resolve(rdram, ctx, into(current(rdram)), into(current_command_word), channel)) != 0;
}

// The current character's sound played by one of the play routines, with
// its near and far distances.
void cue(uint8_t* rdram, recomp_context* ctx, uint32_t channel, const RoutineOf<void(int16_t, int32_t)>& player,
         int32_t near, int32_t far) {
    StackFrame frame(rdram, ctx, 0x18);
    if (resolve_current(rdram, ctx, channel)) player(rdram, ctx, static_cast<int16_t>(near), far);
}

// The type whose steps the character makes: its own, or for a type with
// variants the type of its variant list's first record.
uint8_t sounding_type(uint8_t* rdram, vaddr c) {
    const uint8_t type = load(rdram, c, cr::type);
    const vaddr info = char_type_info_of(rdram, type);
    if (info == 0 || load(rdram, info, char_type_info::base_variants) == 0) return type;
    const vaddr list = read_u32(rdram, character_life_data::variant_lists + 4 * load(rdram, info, char_type_info::variant_list));
    return in_ram(list, 1) ? read_u8(rdram, list) : type;
}

void play_step(uint8_t* rdram, recomp_context* ctx, vaddr player, uint32_t id, vaddr c, uint32_t volume) {
    call_address(rdram, ctx, player, id, c, volume, signed_word(player_near), signed_word(player_far));
}

void footstep(uint8_t* rdram, recomp_context* ctx, vaddr c, uint32_t column) {
    if (read_s32(rdram, last_view_index) >= 2) return;  // three or four views: no footsteps
    StackFrame frame(rdram, ctx, 0x28);
    const vaddr volume_cell = frame.at(0x20);
    write_u16(rdram, volume_cell, step_volume);
    uint32_t kind = U32(fn::col_surface_kind(rdram, ctx, load(rdram, c, cr::floor_word)));
    const float water = load(rdram, c, cr::water_y);
    uint32_t sound = 0;
    if (kind == surface_ice && static_cast<float>(load(rdram, c, cr::draw_offset)) > ice_sink_limit) {
        sound = random_id(rdram, ctx, ice_crunch, 2);
    } else if (water == read_f32(rdram, no_water_step) || load(rdram, c, cr::pos[1]) > water) {
        sound = U32(fn::sound_surface_id(rdram, ctx, kind, into(volume_cell), column));
    } else {
        kind = surface_under_water;
        sound = U32(fn::sound_surface_id(rdram, ctx, kind, nullptr, column));
    }
    if (sound == 0) return;
    const vaddr ps = load(rdram, c, cr::player_state);
    const float limit = kind == surface_ice ? 10.0f : 30.0f;
    const float speed = std::clamp(ps != 0 ? read_f32(rdram, ps) : load(rdram, c, cr::speed_y), 0.0f, limit);
    const float v = read_u16(rdram, volume_cell) * (speed * 0.5f / limit + 0.5f);
    const uint32_t volume = static_cast<uint32_t>(static_cast<int32_t>(v)) & 0xFFFF;
    play_step(rdram, ctx,
              kind == surface_under_water ? fn::sound_play_character_once.address : fn::sound_play_character_voice.address,
              sound, c, volume);
}

} // namespace

RECOMP_FUNC void char_sound_resolve(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4), at = U32(ctx->r5);
    const uint32_t channel = U32(ctx->r6);
    StackFrame frame(rdram, ctx, 0x20);
    const bool play = resolve(rdram, ctx, c, at, channel);
    ctx->r2 = play ? 1 : 0;
}

RECOMP_FUNC void char_voice_play_current(uint8_t* rdram, recomp_context* ctx) {
    play_current(rdram, ctx, fn::sound_play_character_voice.address, fn::sound_stop_character_voice.address, normal);
}
RECOMP_FUNC void char_effect_play_current(uint8_t* rdram, recomp_context* ctx) {
    play_current(rdram, ctx, fn::sound_play_character_effect.address, fn::sound_stop_character_effect.address, normal);
}
RECOMP_FUNC void char_voice_play_current_quiet(uint8_t* rdram, recomp_context* ctx) {
    play_current(rdram, ctx, fn::sound_play_character_voice.address, 0, quiet);
}
RECOMP_FUNC void char_effect_play_current_quiet(uint8_t* rdram, recomp_context* ctx) {
    play_current(rdram, ctx, fn::sound_play_character_effect.address, 0, quiet);
}
RECOMP_FUNC void char_speech_play_current(uint8_t* rdram, recomp_context* ctx) {
    play_current(rdram, ctx, fn::sound_play_speech_nearest.address, 0, speech_loudness);
}

#define GAME_SOUND_CUE_DEFINE(name, address, channel, player, near, far) \
    RECOMP_FUNC void name(uint8_t* rdram, recomp_context* ctx) { cue(rdram, ctx, channel, fn::player, near, far); }
GAME_SOUND_CUES(GAME_SOUND_CUE_DEFINE)
#undef GAME_SOUND_CUE_DEFINE

RECOMP_FUNC void char_voice_cue_grounded(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = current(rdram);
    if (load(rdram, c, cr::floor_dist) == 0.0f && load(rdram, c, cr::catch_timer) == 0) {
        fn::char_voice_cue_300_1800(rdram, ctx, 0u);
    }
}

RECOMP_FUNC void char_voice_cue_unique_80_800(uint8_t* rdram, recomp_context* ctx) {
    StackFrame frame(rdram, ctx, 0x18);
    if (!resolve_current(rdram, ctx, voice)) return;
    if (U32(fn::sound_id_playing(rdram, ctx, read_u32(rdram, current_command_word))) != 0) return;
    fn::char_voice_play_current(rdram, ctx, 80u, 800u);
}

RECOMP_FUNC void char_voice_stop(uint8_t* rdram, recomp_context* ctx) {
    fn::sound_stop_character_voice(rdram, ctx, into(current(rdram)));
}
RECOMP_FUNC void char_effect_stop(uint8_t* rdram, recomp_context* ctx) {
    fn::sound_stop_character_effect(rdram, ctx, into(current(rdram)));
}

RECOMP_FUNC void char_step_sound(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = current(rdram);
    const uint32_t w = read_u32(rdram, current_command_word);
    const uint32_t id = w & step_id_mask;
    const uint8_t filter_type = static_cast<uint8_t>(w >> 24);
    const uint8_t type = sounding_type(rdram, c);
    write_u32(rdram, pending_step_sound, 0);
    const uint32_t filter = w & (only_type_t | not_type_t);
    if ((filter == only_type_t && type != filter_type) || (filter == not_type_t && type == filter_type)) return;
    if ((w & defer_bit) != 0) {
        write_u32(rdram, pending_step_sound, w + 1);
        return;
    }
    StackFrame frame(rdram, ctx, 0x20);
    switch ((w >> 11) & 7) {
    case mode_voice: play_step(rdram, ctx, fn::sound_play_character_voice.address, id, c, step_volume); break;
    case mode_effect: play_step(rdram, ctx, fn::sound_play_character_effect.address, id, c, step_volume); break;
    case mode_once: play_step(rdram, ctx, fn::sound_play_character_once.address, id, c, step_volume); break;
    case mode_voice_unique: {
        const int32_t playing =
            S32(fn::sound_handle_sound_id(rdram, ctx, uint32_t{load(rdram, c, cr::voice_sound)}));
        if (playing != static_cast<int32_t>(id)) play_step(rdram, ctx, fn::sound_play_character_voice.address, id, c, step_volume);
        break;
    }
    case mode_footstep: footstep(rdram, ctx, c, id); break;
    default: break;  // modes 1, 3 and 5 play nothing
    }
}

RECOMP_FUNC void char_step_sound_above_water(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = current(rdram);
    if (load(rdram, c, cr::water_y) <= load(rdram, c, cr::pos[1])) fn::char_step_sound(rdram, ctx, 0u);
}

RECOMP_FUNC void char_step_sound_alternatives(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t pending = read_u32(rdram, pending_step_sound);
    if (pending == 0) return;
    const uint32_t p = pending - 1;
    write_u32(rdram, pending_step_sound, p);
    const int32_t w = read_s32(rdram, current_command_word);
    const uint32_t candidates[4] = {p & step_id_mask, U32(w) & step_id_mask, U32(w >> 11) & step_id_mask,
                                    U32(w >> 22) & step_id_mask};
    const uint32_t count = candidates[3] != 0 ? 4 : candidates[2] != 0 ? 3 : candidates[1] != 0 ? 2 : 0;
    StackFrame frame(rdram, ctx, 0x18);
    const uint32_t i = count != 0 ? random_id(rdram, ctx, candidates[0], count) - candidates[0] : 0;
    const uint32_t s = i < 4 ? candidates[i] : 0;
    if (s == 0) return;
    write_u32(rdram, pending_step_sound, p & deferred_keep);
    write_u32(rdram, current_command_word, s | (p & deferred_keep));
    fn::char_step_sound(rdram, ctx, 0u);
}

RECOMP_FUNC void char_splash_sound(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = current(rdram);
    const float water = load(rdram, c, cr::water_y);
    StackFrame frame(rdram, ctx, 0x18);
    uint32_t sound = 9;  // deep under the surface
    if (water - 60.0f < load(rdram, c, cr::pos[1]) || water == read_f32(rdram, no_water_splash)) {
        const uint32_t r = U32(fn::rand_u32(rdram, ctx)) & 3;
        sound = r < 2 ? 0x8F + r : 0x612 + r;
    }
    fn::char_sound_once(rdram, ctx, sound, into(c));
}

namespace {
#define GAME_SOUND_CUE_ROW(name, address, channel, player, near, far) GAME_FUNC(name, address, 0),
const GameFunction functions[] = {
    GAME_FUNC(char_voice_play_current, 0x1506BA4C, 0),
    GAME_FUNC(char_effect_play_current, 0x1506BAD8, 0),
    GAME_FUNC(char_speech_play_current, 0x1506BB64, 0),
    GAME_FUNC(char_voice_play_current_quiet, 0x1506BBA8, 0),
    GAME_FUNC(char_effect_play_current_quiet, 0x1506BC24, 0),
    GAME_FUNC(char_step_sound_above_water, 0x1506BF1C, 0),
    GAME_FUNC(char_step_sound, 0x1506BF5C, 0),
    GAME_FUNC(char_step_sound_alternatives, 0x1506C32C, 0),
    GAME_FUNC(char_effect_stop, 0x1506C418, 0),
    GAME_FUNC(char_voice_stop, 0x1506C43C, 0),
    GAME_FUNC(char_splash_sound, 0x1506DC10, 0),
    GAME_FUNC(char_sound_resolve, 0x1506E46C, 0),
    GAME_FUNC(char_voice_cue_grounded, 0x1506E7FC, 0),
    GAME_FUNC(char_voice_cue_unique_80_800, 0x1506E848, 0),
    GAME_SOUND_CUES(GAME_SOUND_CUE_ROW)
};
#undef GAME_SOUND_CUE_ROW
} // namespace

extern const FunctionTable sound_cue_functions = functions;

} // namespace game

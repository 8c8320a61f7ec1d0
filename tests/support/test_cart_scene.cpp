// The arena's scene: started by a level entity the player walks into (a
// re-entry zone, kind 13, which starts a scene of the room once), it cuts
// to a camera of its own looking at the guard, opens a dialogue box with a
// line of text and plays a voice clip on the voice stream, then closes the
// box and ends some seconds later; the first controller's L skips it (the
// scene asks to be skippable at once). The voice clip is a tone written by
// the tests' own frame writer: frames of one long-block granule whose big
// values hold two neighbouring lines of the spectrum (the pairs table 13,
// eight bits a pair), which the game's speech decoder turns into a sine.
// The dialogue box (listed objects of class 0x51) is drawn from two sprites
// of the graphics bank, a rounded body and a tail, tinted by the scene's
// dialogue colour, over a translucent shadow of them.
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <numbers>
#include <optional>
#include <vector>

#include "game/dialogue/dialogue_box.h"
#include "game/menus/frontend.h"
#include "game/modes/object_lists.h"
#include "support/bit_writer.h"
#include "support/level_builder.h"
#include "support/scene_assets.h"
#include "support/speech_codes.h"
#include "support/sprites.h"
#include "support/test_cartridge.h"

namespace test {

namespace {

namespace tc = test_cart;

constexpr uint32_t pair_table = 13, quad_table = 32;
// Frames of 16 kbit/s at 22,050 Hz: 52 bytes each (4 of header, 9 of side
// information), 576 samples.
constexpr uint32_t voice_bitrate_index = 2, voice_frame_bytes = 52;
constexpr uint32_t scene_asset_dir = 6, speech_asset_dir = 22, huffman_asset_dir = 23;
// Event types and the commands of type 5.
constexpr int8_t camera_cut = 3, command = 5, dialogue = 7, speech = 11;
constexpr int16_t always_skippable = 30;
constexpr uint8_t facing_channel = 7, roll_channel = 6, pitch_channel = 8;
// Track kinds: the camera, a character, and one the world does not follow,
// whose pitch, facing and roll place a screen-placed dialogue box.
constexpr uint16_t camera_kind = 1, character_kind = 2, text_kind = 4;
// The box's place on the screen, in 128ths: its tail's tip across and up,
// and the tail's turn from 55 to 125 degrees.
constexpr float fraction_scale = 1.0f / 128;
constexpr float box_across = 64, box_up = 8, tail_turn = 64;
// The dialogue box's sprites, and the colour of the scene's boxes
// (dialogue colour 0).
constexpr uint16_t body_width = tc::box_body_width, body_height = tc::box_body_height, tail_side = tc::box_tail_side;
constexpr uint8_t box_colour[3] = {250, 230, 150};
constexpr game::vaddr scene_dialogue_colours = 0x80084118;  // 3 RGB triples
constexpr uint8_t intensity = 4, eight_bits = 1;

// The pairs table's codes: every pair (x, y) of 0..15 eight bits, x high.
std::vector<SpeechCode> pair_codes() {
    std::vector<SpeechCode> codes;
    for (int x = 0; x < 16; x++) {
        for (int y = 0; y < 16; y++) codes.push_back({static_cast<uint32_t>(x << 4 | y), 8, x, y});
    }
    return codes;
}

// The voice clip: each frame's granule holds lines voice_line and the one
// after it, turned a quarter turn each granule as a tone at line 40's
// middle turns (40.5 half cycles a granule), at a level well below full
// scale.
Bytes voice_clip() {
    BitWriter w;
    for (uint32_t f = 0; f < tc::voice_frames; f++) {
        const double phase = std::numbers::pi / 2 * f;
        const int a = static_cast<int>(std::lround(14 * std::cos(phase)));
        const int b = static_cast<int>(std::lround(14 * std::sin(phase)));
        int line[tc::voice_line + 2] = {};
        line[tc::voice_line] = a;
        line[tc::voice_line + 1] = b;
        SpeechFrame frame;
        frame.table = pair_table;
        frame.big_values = (tc::voice_line + 2) / 2;
        frame.global_gain = 188;
        frame.bitrate_index = voice_bitrate_index;
        frame.main_bytes = voice_frame_bytes - 13;
        for (uint32_t p = 0; p < frame.big_values; p++) {
            const int x = line[2 * p], y = line[2 * p + 1];
            frame.granule.put(static_cast<uint32_t>(std::abs(x) << 4 | std::abs(y)), 8);
            if (x != 0) frame.granule.put(x < 0 ? 1 : 0, 1);
            if (y != 0) frame.granule.put(y < 0 ? 1 : 0, 1);
        }
        put_speech_frame(w, frame);
    }
    return w.data();
}

// The scene as the cartridge holds it: the download table of its parts
// (offsets from the asset's start), then the parts.
Bytes scene_asset(const SceneAsset& scene) {
    std::vector<std::optional<Bytes>> items;
    Record header(8);
    header.u16(0, static_cast<uint32_t>(scene.tracks.size())).u16(2, static_cast<uint32_t>(scene.tracks.size()));
    header.u16(4, static_cast<uint32_t>(scene.tracks.size())).u16(6, static_cast<uint32_t>(scene.blocks.size()));
    items.push_back(header.bytes());
    for (const SceneTrack& t : scene.tracks) {
        Bytes keys;
        for (const ScenePathKey& k : t.path) {
            const Bytes key = Record(8)
                                  .u16(0, static_cast<uint16_t>(k.x))
                                  .u16(2, static_cast<uint16_t>(k.y))
                                  .u16(4, static_cast<uint16_t>(k.z))
                                  .u16(6, k.form);
            keys.insert(keys.end(), key.begin(), key.end());
        }
        items.push_back(keys);
    }
    for (const SceneTrack& t : scene.tracks) {
        items.push_back(Record(8).u16(0, t.kind).u8(2, t.subject).u8(3, t.second).u16(4, static_cast<uint16_t>(t.height)));
    }
    for (const SceneTrack& t : scene.tracks) {
        Bytes keys;
        for (const SceneChannelKey& k : t.channels) {
            const Bytes key = Record(8).f32(0, k.value).u8(4, k.form).u8(5, k.channel).u16(6, static_cast<uint16_t>(k.time));
            keys.insert(keys.end(), key.begin(), key.end());
        }
        items.push_back(keys);
    }
    for (const SceneTrack& t : scene.tracks) {
        Bytes list;
        if (t.events) {
            Record head(32);
            head.u16(2, static_cast<uint16_t>(t.events->start))
                .u16(0x0A, static_cast<uint16_t>(t.events->track_end))
                .u16(0x12, static_cast<uint16_t>(t.events->scene_end));
            list = head.bytes();
            for (const SceneEvent& e : t.events->records) {
                const Bytes r = Record(8)
                                    .u8(0, static_cast<uint8_t>(e.type))
                                    .u8(1, e.delay)
                                    .u16(2, static_cast<uint16_t>(e.p2))
                                    .u8(4, static_cast<uint8_t>(e.p4))
                                    .u8(5, static_cast<uint8_t>(e.p5))
                                    .u16(6, static_cast<uint16_t>(e.p6));
                list.insert(list.end(), r.begin(), r.end());
            }
        }
        items.push_back(list);
    }
    for (const std::vector<uint8_t>& b : scene.blocks) items.push_back(Bytes(b.begin(), b.end()));
    return loaded_table(items);
}

// The arena's scene: one track, the camera, at its own point looking at
// the guard (form 2, the character of the guard's id), whose events cut to
// it, make the scene skippable, open the box with block 0's line and start
// the voice clip with it, and close the box.
SceneAsset arena_scene() {
    SceneTrack camera;
    camera.kind = camera_kind;
    camera.subject = 2;
    camera.second = tc::guard_id;
    camera.height = 100;
    camera.path = {{tc::scene_camera[0], tc::scene_camera[1], tc::scene_camera[2]}};
    // A track plays only with keys of both kinds: the height added to the
    // target, none.
    camera.channels = {{11, 0, 0.0f}};
    SceneEventList shots;
    shots.track_end = tc::scene_end_ticks;
    shots.scene_end = tc::scene_end_ticks;
    shots.records = {{camera_cut, 0, 0}, {command, 0, always_skippable, -1}};
    camera.events = shots;
    // The guard, the scene's cast (a scene draws only its cast): held at
    // its home, facing the camera.
    SceneTrack guard;
    guard.kind = character_kind;
    guard.subject = tc::guard_id;
    guard.path = {{tc::guard_home.first, tc::floor_height, tc::guard_home.second}};
    guard.channels = {{facing_channel, 0, tc::scene_guard_facing}};
    // The line: from dialogue_at_ticks the box with block 0's text and the
    // voice clip with it, the box closed at dialogue_close_ticks.
    SceneTrack line;
    line.kind = text_kind;
    line.path = {{0, 0, 0}};
    line.channels = {{pitch_channel, 0, box_across}, {facing_channel, 0, box_up}, {roll_channel, 0, tail_turn}};
    SceneEventList said;
    said.start = tc::dialogue_at_ticks;
    said.track_end = tc::scene_end_ticks;
    said.records = {
        {dialogue, 0, 0, 0, 0},
        {speech, static_cast<uint8_t>(tc::dialogue_close_ticks - tc::dialogue_at_ticks), static_cast<int16_t>(tc::voice_clip), 0},
        {dialogue, 0, 0, 1, 0},
    };
    line.events = said;
    SceneAsset scene;
    scene.tracks = {camera, guard, line};
    const std::string text = tc::dialogue_text;
    scene.blocks = {std::vector<uint8_t>(text.begin(), text.end() + 1)};
    return scene;
}

} // namespace

Bytes scene_trigger() {
    // Once: sub-kind 0 switches it off after its first use; parameter A the
    // scene.
    return level_entity_record(tc::scene_trigger_x, 0, tc::scene_trigger_z, tc::scene_trigger_radius, 400,
                               tc::reentry_kind, 0, 0, tc::arena_scene, 0);
}

void plant_scene_data(uint8_t* rdram) {
    // The front end's option 20 lets scenes open dialogue boxes: its default
    // on and its range 0..1, so that the option check leaves it on.
    namespace fe = game::frontend;
    constexpr uint32_t dialogue_option = 20;
    game::write_u8(rdram, fe::options_default + dialogue_option, 1);
    game::write_u8(rdram, fe::options_min + dialogue_option, 0);
    game::write_u8(rdram, fe::options_max + dialogue_option, 1);

    // The dialogue boxes: their class, colour and sprites.
    namespace dd = game::dialogue_data;
    namespace ocd = game::object_class_descriptor;
    const game::vaddr boxes = game::object_class_descriptor_of(game::dialogue_box_record::object_class_id);
    game::write_u32(rdram, boxes + ocd::update.offset, game::fn::dialogue_box_update.address);
    game::write_u32(rdram, boxes + ocd::draw.offset, game::fn::dialogue_box_draw.address);
    game::write_bytes(rdram, scene_dialogue_colours, box_colour, 3);
    SpriteHeader{tc::box_body_texture, 0, body_width, body_height, intensity, eight_bits}.write(rdram, dd::body_sprite);
    SpriteHeader{tc::box_tail_texture, 0, tail_side, tail_side, intensity, eight_bits}.write(rdram, dd::tail_sprite);
    // Blended over what is drawn (the surface modes of both cycles); at
    // zero the shadow would be drawn solid.
    game::write_u32(rdram, dd::render_mode_words, 0x00404A40);
    game::write_u32(rdram, dd::render_mode_words + 4, 0x00104A40);
    // Sizes as measured; opening in eight frames.
    game::write_f32(rdram, dd::box_width_factor, 1.0f);
    game::write_f32(rdram, dd::box_height_factor, 1.0f);
    game::write_f32(rdram, dd::opening_rate, 0.125f);
    // Angles in radians. The body and its text stand above the tail's tip
    // (screen y grows downwards): with the tail at 90 degrees the cosines
    // vanish and the sines are 1, scaled by -1. Sprite scales are in 4096ths
    // of the box's doubled width and its height: the body and its shadow the
    // box, the tail an eighth of its width and half its height. The tail
    // turns over past 90 degrees.
    const float degree = std::numbers::pi_v<float> / 180;
    for (const auto& [at, value] : std::initializer_list<std::pair<game::vaddr, float>>{
             {dd::shadow_scale_x, 2048}, {dd::shadow_scale_y, 4096}, {dd::body_scale_x, 2048}, {dd::body_scale_y, 4096},
             {dd::tail_scale_x, 1024}, {dd::tail_scale_y, 2048}, {dd::body_x_angle, 0}, {dd::body_y_angle, 0},
             {dd::body_x_scale, -1}, {dd::body_y_scale, -1}, {dd::text_x_angle, 0}, {dd::text_y_angle, 0},
             {dd::text_x_scale, -1}, {dd::text_y_scale, -1}, {dd::shadow_flip_v, 180 * degree},
             {dd::colour_flip_v, 180 * degree}, {dd::shadow_flip_h_low, 90 * degree}, {dd::colour_flip_h_low, 90 * degree},
             {dd::shadow_flip_h_high, 180 * degree}, {dd::colour_flip_h_high, 180 * degree},
             {dd::shadow_tail_side, 90 * degree}, {dd::tail_side, 90 * degree}, {dd::fraction_scale, fraction_scale},
             {dd::screen_angle_unit, degree}}) {
        game::write_f32(rdram, at, value);
    }
}

void scene_textures(std::vector<std::optional<Bytes>>& bank) {
    // 8-bit intensities: the body a rectangle with its corners cut round,
    // the tail a triangle pointing down.
    Bytes body, tail;
    for (int y = 0; y < body_height; y++) {
        for (int x = 0; x < body_width; x++) {
            const int dx = std::max({0, 3 - x, x - (body_width - 4)}), dy = std::max({0, 3 - y, y - (body_height - 4)});
            body.push_back(dx * dx + dy * dy <= 9 ? 255 : 0);
        }
    }
    for (int y = 0; y < tail_side; y++) {
        for (int x = 0; x < tail_side; x++) tail.push_back(std::abs(2 * x - (tail_side - 1)) < tail_side - y ? 255 : 0);
    }
    bank.at(tc::box_body_texture) = body;
    bank.at(tc::box_tail_texture) = tail;
}

void scene_assets(AssetTreeBuilder& tree) {
    tree.set({scene_asset_dir, tc::arena_room, tc::arena_scene}, AssetNode::plain(scene_asset(arena_scene())));
    tree.set({speech_asset_dir, tc::voice_clip}, AssetNode::plain(voice_clip()));
    const SpeechHuffmanAssets huffman = build_speech_huffman_assets({{pair_table, pair_codes()}, {quad_table, {{0b1, 1, 0}}}});
    tree.set({huffman_asset_dir, 4}, AssetNode::plain(huffman.index));
    tree.set({huffman_asset_dir, 5}, AssetNode::plain(huffman.fast));
    tree.set({huffman_asset_dir, 6}, AssetNode::plain(huffman.trees));
}

} // namespace test

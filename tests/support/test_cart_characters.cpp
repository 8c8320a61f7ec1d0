// The test cartridge's character types: the player's and a second type for
// a character a room places (the guard, whose moves are its own file's).
// Each is a few textured boxes on a skeleton of joints, one box a joint and
// one display list a box; a standing pose, a walk whose keys swing the legs
// and whose events sound a footstep at each step (the step-sound event with
// the footstep mode: the sound the footstep table gives the floor's
// surface), and a flinch whose event cries out; its info record; and the
// game data the drawing, the animation events and the footsteps read.
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

#include "game/audio/names.h"
#include "game/char_behaviours/behaviour_frame.h"
#include "game/char_behaviours/sound_cues.h"
#include "game/characters/idle_actions.h"
#include "game/chardraw/draw_pass.h"
#include "game/chardraw/model_emission.h"
#include "game/framework/char_morphs.h"
#include "game/gfx/shadows.h"
#include "game/kit.h"
#include "game/modes/object_lists.h"
#include "game/player/player_control.h"
#include "support/char_type_assets.h"
#include "support/level_builder.h"
#include "support/sprites.h"
#include "support/test_cartridge.h"

namespace test {

namespace {

namespace tc = test_cart;

constexpr uint32_t texture_side = 16;
// The animation event kinds the animations use: the step sound, and the
// voice cue (a sound of the voice channel, heard up to 1800 units away),
// with their handlers; the footstep table's column the walk's steps name.
constexpr uint8_t step_event = 1, voice_event = 2;
constexpr std::pair<uint8_t, game::vaddr> event_handlers[] = {{step_event, game::fn::char_step_sound.address}, {voice_event, game::fn::char_voice_cue_300_1800.address}};
constexpr uint32_t footstep_mode = 0x2000, only_type = 0x4000;
constexpr uint32_t footstep_column = 1;
// The floor shadows: their object class, its update and draw, the display
// list of its render state, and the game data the shadows read (their
// textures' asset numbers, the limits of a corner's squared length).
constexpr uint32_t floor_shadow_class = 75;
constexpr game::vaddr floor_shadow_class_list = game::emission_data::alternate_mode_list + 0x80;
constexpr game::vaddr floor_shadow_textures = 0x80091770, floor_shadow_corner_limits = 0x800A2D28;

// A box on one joint: its corners in the joint's frame, its texture (a
// bank number) and the shade of its sides.
struct Box {
    uint8_t joint;
    std::array<int16_t, 3> low, high;
    uint32_t texture;
};

struct Joint {
    uint8_t parent;
    std::array<float, 3> at;  // from the parent's origin
};

// An animation channel: its base angle and, when keyed, the width of its
// field and its value at each key (the angle is base + 32 x value).
struct Channel {
    uint16_t base = 0;
    uint8_t width = 0;
    std::vector<uint32_t> keys;
};

struct Event {
    float time;
    uint8_t kind;
    uint32_t param;
};

struct Animation {
    uint8_t frames = 1;
    std::vector<Channel> channels;  // three a joint, the joints' order
    std::vector<Event> events;
};

struct CharacterType {
    uint32_t type;
    std::vector<Joint> joints;
    std::vector<Box> boxes;
    std::array<uint8_t, 3> tint;  // the vertices' colour
    int16_t height, radius;
    std::vector<Animation> animations;  // directory order; table entries below
    std::vector<uint32_t> table;        // animation id -> index into `animations`
    std::vector<std::pair<uint8_t, Bytes>> moves;  // key, move script
    Bytes actions;            // the action list: 24-byte actions
    uint8_t death_flags = 0;  // its info record's: what its death does
};

void put_be(Bytes& out, uint32_t v, int width) {
    for (int i = width - 1; i >= 0; i--) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// The 24 vertices of a box, four a face, each face wound counter-clockwise
// seen from outside, its texture across the face, its shade by the face's
// side (brightest on top).
Bytes box_vertices(const Box& b, std::array<uint8_t, 3> tint) {
    struct Face {
        int axis, side;
        uint8_t shade;
    };
    static constexpr Face faces[] = {{1, 1, 255}, {1, 0, 120}, {2, 1, 225}, {2, 0, 170}, {0, 1, 200}, {0, 0, 190}};
    Bytes out;
    for (const Face& f : faces) {
        // The face's two other axes, ordered so that u x v points outwards.
        const int u = (f.axis + 1) % 3, v = (f.axis + 2) % 3;
        const int16_t w = f.side != 0 ? b.high[f.axis] : b.low[f.axis];
        const std::array<std::pair<int, int>, 4> corners =
            f.side != 0 ? std::array<std::pair<int, int>, 4>{{{0, 0}, {1, 0}, {1, 1}, {0, 1}}}
                        : std::array<std::pair<int, int>, 4>{{{0, 0}, {0, 1}, {1, 1}, {1, 0}}};
        for (const auto& [cu, cv] : corners) {
            std::array<int16_t, 3> p{};
            p[f.axis] = w;
            p[u] = cu != 0 ? b.high[u] : b.low[u];
            p[v] = cv != 0 ? b.high[v] : b.low[v];
            for (const int16_t c : p) put_be(out, static_cast<uint16_t>(c), 2);
            put_be(out, 0, 2);
            put_be(out, static_cast<uint32_t>(cu * texture_side * 32), 2);
            put_be(out, static_cast<uint32_t>(cv * texture_side * 32), 2);
            for (const uint8_t c : tint) out.push_back(static_cast<uint8_t>(c * f.shade / 255));
            out.push_back(0xFF);
        }
    }
    return out;
}

// A box's display list: the render mode of the draw (segment 8), its
// texture loaded whole into the texture memory, the texture modulated by
// the vertices' shade, depth-tested, its joint's matrix (segment 3) and its
// vertices in the character's copy of the model (segment 1), two triangles
// a face.
std::vector<Command> box_list(const Box& b, uint32_t first_vertex) {
    std::vector<Command> list = {
        {0xDE000000, 0x08000000},
        {0xD7000002, 0xFFFFFFFF},
        {0xFD100000, b.texture},
        {0xF5100000, 0x07000000},
        {0xE6000000, 0},
        {0xF3000000, 0x07000000 | (texture_side * texture_side - 1) << 12 | 0x200},
        {0xE7000000, 0},
        {0xF5100800, 0x00010040},
        {0xF2000000, (texture_side - 1) << 14 | (texture_side - 1) << 2},
        {0xFC121824, 0xFF33FFFF},
        {0xD9FFFFFF, 0x00200005},
        {0xDA380003, 0x03000000 + 64u * b.joint},
        {0x01000000 | 24 << 12 | 24 << 1, 0x01000038 + 16 * first_vertex},
    };
    for (uint32_t face = 0; face < 6; face++) {
        const uint32_t v = 4 * face * 2;
        list.push_back({0x06000000 | v << 16 | (v + 2) << 8 | (v + 4), v << 16 | (v + 4) << 8 | (v + 6)});
    }
    list.push_back(end_command);
    return list;
}

Bytes skeleton(const std::vector<Joint>& joints) {
    Bytes out;
    for (uint32_t j = 0; j < joints.size(); j++) {
        const Bytes record = Record(16)
                                 .u8(0, joints[j].parent)
                                 .u8(1, j)
                                 .u8(2, j)
                                 .f32(4, joints[j].at[0])
                                 .f32(8, joints[j].at[1])
                                 .f32(12, joints[j].at[2]);
        out.insert(out.end(), record.begin(), record.end());
    }
    return out;
}

// An animation's header as the animation state holds it: no root motion
// nor root fields, a key a frame, the channel count, the frames and the
// bytes of a key, then a descriptor a channel (its base angle, whose low
// five bits are free, and its field width).
Bytes animation_header(const Animation& a, uint32_t key_bytes) {
    Bytes out = {0, static_cast<uint8_t>(a.channels.size() / 3 + 1), 0, a.frames, 0, static_cast<uint8_t>(key_bytes), 0, 0, 0, 0};
    for (const Channel& c : a.channels) put_be(out, (c.base & 0xFFE0u) | c.width, 2);
    return out;
}

// The keys: each the channels' fields, most significant bit first, back
// to back, padded to whole bytes.
Bytes animation_keys(const Animation& a, uint32_t& key_bytes) {
    uint32_t bits = 0;
    for (const Channel& c : a.channels) bits += c.width;
    key_bytes = (bits + 7) / 8;
    Bytes out;
    for (uint32_t k = 0; key_bytes != 0 && k < a.frames; k++) {
        Bytes key(key_bytes, 0);
        uint32_t at = 0;
        for (const Channel& c : a.channels) {
            for (uint32_t b = 0; b < c.width; b++, at++) {
                if ((c.keys[k] >> (c.width - 1 - b)) & 1) key[at / 8] |= static_cast<uint8_t>(0x80 >> (at % 8));
            }
        }
        out.insert(out.end(), key.begin(), key.end());
    }
    return out;
}

// An event list: the animation's events, then the end.
Bytes events(const Animation& a) {
    Bytes out;
    for (const Event& event : a.events) {
        const Bytes e = Record(12).f32(0, event.time).u8(7, event.kind).u32(8, event.param);
        out.insert(out.end(), e.begin(), e.end());
    }
    const Bytes end = Record(12).f32(0, 900.0f);
    out.insert(out.end(), end.begin(), end.end());
    return out;
}

// Channels for `joints` joints, all still but the ones keyed.
std::vector<Channel> still_channels(size_t joints) { return std::vector<Channel>(3 * joints); }

// A walk of `frames` frames: the legs (joints `left` and `right`) swing
// about their x axes, half a turn of the cycle apart, by up to 22 degrees;
// a step at each swing's middle.
Animation walk(size_t joints, uint8_t left, uint8_t right, uint8_t frames) {
    Animation a;
    a.frames = frames;
    a.channels = still_channels(joints);
    for (const uint8_t leg : {left, right}) {
        Channel& c = a.channels[3 * leg];
        c.base = 0xF000;  // -22.5 degrees, so that key 128 stands straight
        c.width = 8;
        for (uint32_t k = 0; k < frames; k++) {
            const double s = std::sin(2 * std::numbers::pi * k / frames);
            c.keys.push_back(static_cast<uint32_t>(std::lround(128 + (leg == left ? 127 : -127) * s)));
        }
    }
    // Only the player's steps sound (the type filter: type 0 only).
    const uint32_t step = only_type | tc::player_type << 24 | footstep_mode | footstep_column;
    a.events = {{frames / 4.0f, step_event, step}, {3 * frames / 4.0f, step_event, step}};
    return a;
}

Animation stand(size_t joints) {
    Animation a;
    a.channels = still_channels(joints);
    return a;
}

// A flinch: the body thrown back by 25 degrees and the head forward, held;
// its first event cries out.
Animation flinch(size_t joints, uint32_t cry) {
    Animation a = stand(joints);
    a.channels[0].base = 0x10000 - 0x11C7;
    a.channels[3].base = 0x0E39;
    if (cry != 0) a.events = {{0.0f, voice_event, cry}};
    return a;
}

// A 16 x 16 RGBA16 texture of two colours in a pattern: stripes, a
// checker or a face (two eyes on the second colour's band).
enum class Pattern { stripes, checker, face };
Bytes texture(Pattern pattern, uint16_t a, uint16_t b) {
    return texels16(texture_side, texture_side, [&](uint32_t x, uint32_t y) {
        bool second = false;
        switch (pattern) {
        case Pattern::stripes: second = (y / 4) % 2 != 0; break;
        case Pattern::checker: second = ((x / 4) + (y / 4)) % 2 != 0; break;
        case Pattern::face: second = y >= 6 && y < 9 && (x / 3 == 1 || x / 3 == 3); break;
        }
        return second ? b : a;
    });
}

// The floor shadows' texture: a 64 x 64 8-bit intensity blob, full in its
// middle and gone at its edge.
Bytes shadow_blob() {
    Bytes out;
    for (int y = 0; y < 64; y++) {
        for (int x = 0; x < 64; x++) {
            const double r = std::hypot(x - 31.5, y - 31.5) / 31.5;
            out.push_back(static_cast<uint8_t>(r >= 1.0 ? 0 : std::lround(255 * (1.0 - r * r))));
        }
    }
    return out;
}

struct BankTexture {
    uint32_t number;
    Pattern pattern;
    uint16_t a, b;
};
// RGBA16 colours: 5 bits each of red, green and blue, then the alpha bit.
const BankTexture bank_textures[] = {
    {tc::player_textures[0], Pattern::stripes, rgba16({230, 60, 40}), rgba16({250, 240, 230})},   // shirt
    {tc::player_textures[1], Pattern::face, rgba16({250, 200, 140}), rgba16({30, 20, 20})},       // face
    {tc::player_textures[2], Pattern::checker, rgba16({40, 70, 200}), rgba16({20, 30, 110})},     // trousers
    {tc::guard_textures[0], Pattern::checker, rgba16({60, 170, 60}), rgba16({20, 70, 20})},       // tunic
    {tc::guard_textures[1], Pattern::face, rgba16({200, 150, 100}), rgba16({250, 250, 250})},     // face
    {tc::guard_textures[2], Pattern::stripes, rgba16({90, 60, 30}), rgba16({150, 110, 60})},      // boots
};

// Body, head and two legs: the body stands on the hips (its origin), the
// legs hang from the hips and the head sits on the body's top.
CharacterType biped(uint32_t type, const std::array<uint32_t, 3>& textures, std::array<uint8_t, 3> tint, float scale,
                    uint32_t cry) {
    const auto s = [&](int v) { return static_cast<int16_t>(std::lround(v * scale)); };
    CharacterType t;
    t.type = type;
    t.joints = {{0, {0, 70 * scale, 0}}, {0, {0, 60 * scale, 0}}, {0, {-13 * scale, 0, 0}}, {0, {13 * scale, 0, 0}}};
    t.boxes = {{0, {s(-25), 0, s(-15)}, {s(25), s(60), s(15)}, textures[0]},
               {1, {s(-16), 0, s(-16)}, {s(16), s(32), s(16)}, textures[1]},
               {2, {s(-10), s(-70), s(-10)}, {s(10), 0, s(10)}, textures[2]},
               {3, {s(-10), s(-70), s(-10)}, {s(10), 0, s(10)}, textures[2]}};
    t.tint = tint;
    t.height = s(162);
    t.radius = s(30);
    t.animations = {stand(4), walk(4, 2, 3, tc::walk_frames), flinch(4, cry)};
    // Standing first: every character starts its first animation.
    t.table = {0, 1, 2};
    return t;
}

// The player's trailing chain: the game poses the player's joints from
// tc::tail_first_joint on as a tail hanging behind the hips, writing their
// matrices whatever the skeleton holds, so the player's skeleton has them
// (and the joints before them, at the hips): without them the tail's
// matrices land past the frame's matrix store. The tail has no boxes.
void with_tail(CharacterType& t) {
    t.joints.resize(tc::tail_first_joint, Joint{0, {0, 0, 0}});
    // One of them the gun's hand, at the chest.
    t.joints.at(tc::gun_hand_joint) = {0, {0, 45, 0}};
    t.joints.push_back({0, {0, 20, -20}});
    for (uint32_t j = 1; j < tc::tail_joints; j++) {
        t.joints.push_back({static_cast<uint8_t>(tc::tail_first_joint + j - 1), {0, 0, -15}});
    }
    for (Animation& a : t.animations) a.channels.resize(3 * t.joints.size());
}

const std::vector<CharacterType>& character_types() {
    static const std::vector<CharacterType> types = [] {
        CharacterType player = biped(tc::player_type, tc::player_textures, {255, 255, 255}, 1.0f, 0);
        with_tail(player);
        // The player's gaits (slow, walking, running) all walk.
        player.table = {0, 1, 1, 1};
        // The gun's: still poses with their events; the ids between stand.
        for (const GunAnimation& g : gun_animations()) {
            Animation a = stand(player.joints.size());
            a.frames = g.frames;
            for (const auto& [time, kind] : g.events) a.events.push_back({time, kind, 0});
            if (player.table.size() <= g.id) player.table.resize(g.id + 1u, 0);
            player.table[g.id] = static_cast<uint32_t>(player.animations.size());
            player.animations.push_back(a);
        }
        CharacterType guard = biped(tc::guard_type, tc::guard_textures, {235, 235, 235}, 1.15f, tc::guard_cry_sound);
        guard.moves = guard_moves();
        guard.actions = guard_actions();
        guard.death_flags = tc::guard_death_flags;
        return std::vector<CharacterType>{player, guard};
    }();
    return types;
}

void type_assets(AssetTreeBuilder& tree, const CharacterType& t) {
    ModelSpec model;
    model.joints = static_cast<uint32_t>(t.joints.size());
    model.skeleton = skeleton(t.joints);
    model.lists.clear();
    for (uint32_t i = 0; i < t.boxes.size(); i++) {
        const Bytes v = box_vertices(t.boxes[i], t.tint);
        model.vertex_records.insert(model.vertex_records.end(), v.begin(), v.end());
        model.lists.push_back(box_list(t.boxes[i], 24 * i));
    }
    for (const Box& b : t.boxes) {
        if (std::find(model.textures.begin(), model.textures.end(), b.texture) == model.textures.end()) {
            model.textures.push_back(b.texture);
        }
    }
    tree.set({1, t.type}, AssetNode::plain(model_asset_bytes(model)));

    // The info record: its sizes and the view test's centre.
    const Bytes info = Record(0x40)
                           .u16(0x02, static_cast<uint32_t>(t.radius * 8))  // its floor shadow's size
                           .u16(0x06, 0)
                           .u16(0x10, static_cast<uint32_t>(t.height / 2))
                           .u16(0x1A, static_cast<uint32_t>(t.radius))
                           .u16(0x1C, static_cast<uint32_t>(t.height))
                           .u16(0x1E, static_cast<uint32_t>(t.height / 2))
                           .u16(0x20, static_cast<uint32_t>(t.radius))
                           .u16(0x22, static_cast<uint32_t>(t.height))
                           .u16(0x24, static_cast<uint32_t>(t.height / 2))
                           // Sight: a cone of half a turn, at any speed; a turn of
                           // a quarter keeps the speed.
                           .u8(0x17, 128)
                           .u8(0x19, 64)
                           .u8(0x28, t.death_flags);
    tree.set({17, t.type}, AssetNode::plain(loaded_table({info, Bytes(8, 0)})));

    // The animations: a header and its keys each, in the type's animation
    // directory; the table's entries name the headers, the event lists
    // follow the table's image (offsets count from the table, 16 bytes in).
    // The moves follow the event lists, the move key list naming them.
    AnimSpec anims;
    for (const uint32_t a : t.table) anims.entries.push_back({static_cast<uint16_t>(2 * a), 0});
    for (const auto& move : t.moves) anims.move_keys.push_back({0, move.first});
    anims.actions = t.actions;
    const uint32_t lists_at = static_cast<uint32_t>(anim_asset_bytes(anims).size()) - 16;
    std::vector<uint32_t> list_offsets;
    Bytes lists;
    for (const Animation& a : t.animations) {
        list_offsets.push_back(lists_at + static_cast<uint32_t>(lists.size()));
        const Bytes e = events(a);
        lists.insert(lists.end(), e.begin(), e.end());
    }
    for (uint32_t i = 0; i < t.moves.size(); i++) {
        anims.move_keys[i].first = lists_at + static_cast<uint32_t>(lists.size());
        lists.insert(lists.end(), t.moves[i].second.begin(), t.moves[i].second.end());
    }
    for (uint32_t i = 0; i < t.table.size(); i++) anims.entries[i].second = list_offsets[t.table[i]];
    Bytes table = anim_asset_bytes(anims);
    table.insert(table.end(), lists.begin(), lists.end());
    tree.set({15, t.type}, AssetNode::plain(table));
    for (uint32_t a = 0; a < t.animations.size(); a++) {
        uint32_t key_bytes = 0;
        Bytes keys = animation_keys(t.animations[a], key_bytes);
        // A still pose has no keys; its entry still ends the header's.
        if (keys.empty()) keys = Bytes(16, 0);
        tree.set({2, t.type, 2 * a}, AssetNode::plain(animation_header(t.animations[a], key_bytes)));
        tree.set({2, t.type, 2 * a + 1}, AssetNode::plain(keys));
    }
}

} // namespace

void character_assets(AssetTreeBuilder& tree) {
    for (const CharacterType& t : character_types()) type_assets(tree, t);
    // The first rooms' own character type has no animations nor info: its
    // entries are there and empty, so that its loads find nothing rather
    // than reading past the directories into the other types' assets.
    for (const uint32_t dir : {1u, 2u, 15u, 17u}) tree.set({dir, tc::level_type}, AssetNode::plain(Bytes{}));
}

void character_textures(std::vector<std::optional<Bytes>>& bank) {
    for (const BankTexture& t : bank_textures) bank.at(t.number) = texture(t.pattern, t.a, t.b);
    bank.at(tc::shadow_texture) = shadow_blob();
}

std::vector<ToneEffect> character_sounds() {
    return {{tc::footstep_sound, tc::footstep_period, tc::footstep_frames},
            {tc::guard_cry_sound, tc::guard_cry_period, tc::guard_cry_frames}};
}

void plant_render_mode(uint8_t* rdram, uint32_t list, uint32_t mode) {
    const Command commands[] = {{0xE7000000, 0}, {0xE3000A01, 0}, {0xE200001C, mode}, end_command};
    for (uint32_t i = 0; i < std::size(commands); i++) {
        game::write_u32(rdram, list + 8 * i, commands[i].first);
        game::write_u32(rdram, list + 8 * i + 4, commands[i].second);
    }
}

void plant_character_data(uint8_t* rdram) {
    // The characters' render modes (segment 8 of their draws): opaque and
    // depth-tested in one cycle; the translucent one blends over what is
    // drawn, still depth-tested.
    const std::pair<game::vaddr, uint32_t> modes[] = {{game::emission_data::opaque_mode_list, 0x00552078},
                                                      {game::emission_data::translucent_mode_list, 0x00504DD8},
                                                      {game::emission_data::alternate_mode_list, 0x00552078}};
    for (const auto& [list, mode] : modes) plant_render_mode(rdram, list, mode);
    // The characters' floor shadows (listed objects of class 75): their
    // update and draw, and before the class the render state their draws
    // rely on: the blob's tiles, its intensity as the alpha of black at the
    // shadow's primitive alpha, blended over what is drawn, depth-tested.
    // The list stands in the room the render-mode lists leave past their
    // commands.
    namespace ocd = game::object_class_descriptor;
    const game::vaddr shadows = game::object_class_descriptor_of(floor_shadow_class);
    game::write_u32(rdram, shadows + ocd::update.offset, game::fn::shadow_update.address);
    game::write_u32(rdram, shadows + ocd::draw.offset, game::fn::shadow_draw.address);
    game::write_u32(rdram, shadows + ocd::class_dl.offset, floor_shadow_class_list);
    const Command shadow_state[] = {{0xE7000000, 0},          {0xD7000002, 0xFFFFFFFF}, {0xE3000A01, 0},
                                    {0xE200001C, 0x00504DD8}, {0xFCFF97FF, 0xFF2FFFFF}, {0xF5900000, 0x07080200},
                                    {0xF5881000, 0x00080200}, {0xF2000000, 0x000FC0FC}, {0xD9FFFFFF, 0x00000001},
                                    end_command};
    for (uint32_t i = 0; i < std::size(shadow_state); i++) {
        game::write_u32(rdram, floor_shadow_class_list + 8 * i, shadow_state[i].first);
        game::write_u32(rdram, floor_shadow_class_list + 8 * i + 4, shadow_state[i].second);
    }
    game::write_u32(rdram, floor_shadow_textures, tc::shadow_texture);
    // The corners' squared lengths are taken as they are.
    const float limits[4] = {1.0e12f, 1.0e12f, 1.0f, 1.0f};
    for (uint32_t i = 0; i < 8; i++) game::write_f32(rdram, floor_shadow_corner_limits + 4 * i, limits[i % 4]);
    // Characters are culled beyond this distance from the eye; at 0 every
    // character is out of every view.
    game::write_f32(rdram, game::draw_pass_data::cull_far_distance, 20000.0f);
    // The animation events' handlers.
    for (const auto& [kind, handler] : event_handlers) {
        game::write_u32(rdram, game::behaviour_frame::anim_event_handlers + 4 * kind, handler);
    }
    // The footstep table: on the floors' surface (kind 0), the walk's
    // column sounds the footstep.
    game::write_u16(rdram, game::audio_at::surface_sound_table + 4 * footstep_column, tc::footstep_sound);
    game::write_u16(rdram, game::audio_at::surface_sound_table + 4 * footstep_column + 2, 1);
    // The locomotion's measure of the player's speed is the speed itself;
    // the gaits' rates are the speed's share alone.
    game::write_f32(rdram, game::player_control_data::motion_speed_weight, 1.0f);
    // A standing player's idle step: step 0 stands, at the idle's rate and
    // blend units of 1.
    namespace idle = game::idle_data;
    game::write_u16(rdram, idle::steps + game::idle_step::animation, tc::stand_animation);
    game::write_u8(rdram, idle::steps + game::idle_step::rate, 1);
    game::write_u8(rdram, idle::steps + game::idle_step::blend, 4);
    game::write_f32(rdram, idle::rate_unit, 1.0f);
    game::write_f32(rdram, idle::blend_unit, 1.0f);
    // No character of the cart morphs between face shapes. Left at 0, each
    // row would give every character a morph of no shapes, whose shape
    // table is a block of 0 entries.
    for (uint32_t row = 0; row < game::char_morph::set_rows; row++) {
        game::write_u8(rdram, game::char_morph::sets + 8 * row, tc::no_morphing_model);
    }
}

} // namespace test

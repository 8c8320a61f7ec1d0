#pragma once
// A whole cartridge made up for running the game's own code: the boot area
// with the boot segment's data, the made-up release laid out as the real one
// (its keyed page table and page-sized chunks of code words, the words the
// patch rows replace, routine ends where the function tables put them, the
// overlay's code) and the profile the program derives from it, the game's packed data, the graphics bank, the font's glyph set,
// two made-up graphics microcodes, and an asset tree with the sound bank and
// sequence table, the front end's text banks, one level of two rooms and one
// player character type. The game data holds one player, ended static
// display lists and each room's background colour.
// Where the game data names routines (the front end's screen table, the
// backdrops, the mode-start hooks, the script command dispatchers) it names
// the game's own, chosen here: the logo sequence in the first room, a timed
// page in the title room, the menus, the plain backdrop, and an empty
// routine where nothing should run.
//
// Every block the generator writes is listed with its offset and length, and
// every directory of the tree with the entries it declares, so that tests can
// check that nothing points past what was written and cut the image at each
// directory.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/release.h"
#include "support/cartridge.h"

namespace test {

// One region the generator wrote: [offset, offset + size).
struct CartBlock {
    std::string name;
    uint32_t offset = 0, size = 0;
};

// One directory of the asset tree as written: its path, where it starts and
// the number of 8-byte entries it holds.
struct CartDirectory {
    std::vector<uint32_t> path;
    uint32_t offset = 0, entries = 0;
};

// One leaf of the asset tree as written.
struct CartLeaf {
    std::vector<uint32_t> path;
    uint32_t offset = 0;
    Bytes stored;    // as the cartridge holds it (packed: header word + stream)
    bool packed = false;
    Bytes unpacked;  // what a load gives
};

// A made-up graphics microcode on the cartridge: the bytes of its text and
// data, and the renderer's name for the family its display lists are
// written for (the renderer knows a microcode by the hashes of its bytes).
struct CartMicrocode {
    std::string version;
    Bytes text, data;
};

struct TestCartridge {
    Bytes image;
    // What the program is to derive from the image.
    std::shared_ptr<fennik::ReleaseProfile> profile;
    std::vector<CartBlock> blocks;  // in offset order, none overlapping
    std::vector<CartDirectory> directories;
    std::vector<CartLeaf> leaves;
    Bytes game_data;                // the game data as it lands at 0x80082B20
    std::vector<uint16_t> bank_sizes;  // stored length of every graphics bank entry
    std::vector<CartMicrocode> microcodes;
};

namespace test_cart {
// The player's character type: the one a player's default character choice
// gives in every room of the test level.
inline constexpr uint32_t player_type = 0;
// The model both rows of the characters' morph sets name: none of the
// cart's characters (which select model 0, their types having no variant
// list) morphs between face shapes.
inline constexpr uint8_t no_morphing_model = 0xFF;
// The player's skeleton ends in the trailing chain the game poses as a
// tail (tail_joints joints from tail_first_joint); every room's level
// information asks for room_matrices joint matrices a frame, room for two
// of the player's (the halves of a cut player are both of its type) and the
// other characters'.
inline constexpr uint32_t tail_first_joint = 24, tail_joints = 4;
inline constexpr uint16_t room_matrices = 64;
// The level's rooms: the front end's first room, which the game enters at
// start-up, and its title room.
inline constexpr uint32_t first_room = 37;
inline constexpr uint32_t second_room = 33;
// The front end's menu room, which a press on the title page leads to; its
// screen continues the game's fixed first task there, which starts play.
inline constexpr uint32_t menu_room = 29;
inline constexpr uint32_t first_task = 0;
// The rooms of play: the first, which the start from the menu room enters,
// with a floor of coloured tiles at floor_height the collision is built
// from, the player's start point on it and an entrance into the second
// ahead of it.
inline constexpr uint32_t play_room = 1;
inline constexpr uint32_t next_room = 2;
inline constexpr int16_t floor_height = 120;
inline constexpr int16_t floor_half = 4000;  // the floor spans -4000..4000 in x and z
inline constexpr int16_t start_x = 0, start_z = 0;
inline constexpr uint8_t start_facing = 0;
inline constexpr uint32_t glyphs = 95;
inline constexpr uint32_t bank_entries = 7762;
// A combine mode (its 16 input bytes, both cycles alike) that gives the
// texture times the primitive colour, colour and alpha.
inline constexpr std::array<uint8_t, 16> texture_times_primitive = {1, 8, 3, 7, 1, 7, 3, 7, 1, 8, 3, 7, 1, 7, 3, 7};
// The glyph areas the game data points the glyph set at: above the 4 MiB
// the game uses when it starts without the large-memory flag.
inline constexpr uint32_t glyph_images = 0x80600000;
inline constexpr uint32_t glyph_headers = 0x80606000;
// The console library's next video state record, zero as its boot leaves it,
// there too.
inline constexpr uint32_t video_state = 0x80608000;
// The game data's extent in console memory.
inline constexpr uint32_t game_data_start = 0x80082B20;
inline constexpr uint32_t game_data_end = 0x800B0DC0;

// Saves: the room set-up indices (level-info byte 0x0A) of the menu room,
// whose set-up asks for the front-end set-up record to be read, and of
// room 1, whose set-up asks for it to be written; that record's place in
// the EEPROM (blocks 0 to 3) and its checksummed bytes (2 to 29).
inline constexpr uint8_t options_read_setup = 1, options_write_setup = 2;
inline constexpr uint32_t options_record_at = 0, options_record_size = 32, options_record_checked = 30;
// Sound: room 1's track (a sequence number) at a volume of the music's
// scale (0..0x7FFF), its one note held music_ticks at 480 ticks a quarter
// of 0.5 s, on an instrument whose wave is a sine of music_period samples;
// the jump's hover sound, effect 1566, a sine of hover_sound_period
// samples played once (16 samples a frame).
inline constexpr uint32_t room_music = 5;
inline constexpr uint16_t music_volume = 0x7000;
inline constexpr uint32_t music_ticks = 1440;  // 1.5 s
inline constexpr uint32_t music_period = 32;
inline constexpr uint32_t hover_sound = 1566;
inline constexpr uint32_t hover_sound_period = 64;
inline constexpr uint32_t hover_sound_frames = 552;  // 0.4 s at 22,050 samples a second
inline constexpr uint16_t hover_animation = 233;

// Rooms: room 1's entrance into room 2, a warp volume (level entity kind 8)
// standing on the line the player walks from the start, reached only after
// more than a 3 s walk; the entrance of room 2 it names, a start point of
// room 2's own away from entrance 0's; and room 2's lit props, level
// entities whose set-up at the room's entry starts an area emitter of
// sprites with a light each.
inline constexpr int16_t entrance_x = 0, entrance_z = -3000;
inline constexpr int16_t entrance_radius = 500, entrance_height = 400;
inline constexpr uint8_t warp_kind = 8;
inline constexpr uint32_t next_entrance = 1;
inline constexpr int16_t next_start_x = 1500, next_start_z = 1000;
inline constexpr uint8_t next_start_facing = 0x40;
inline constexpr uint8_t lit_prop_entity_kind = 21;
inline constexpr uint32_t lit_prop_kind = 0;
inline constexpr int16_t lit_prop_radius = 200;
inline constexpr std::array<std::pair<int16_t, int16_t>, 2> lit_props = {{{1500, 400}, {900, 700}}};
inline constexpr std::array<uint8_t, 3> lit_prop_light = {255, 190, 90};

// Walk: the stick's scale to a free-steering speed (a stick held fully
// forward asks for the most the control allows), the speed update's factors
// outside the special cases (neutral), and the air's gravity sub-step and
// the height it moves per unit of vertical speed.
inline constexpr float stick_scale = 0.5f;
inline constexpr float walk_speed_factor = 1.0f;
inline constexpr float gravity_substep = 0.5f;
inline constexpr float gravity_height = 0.25f;
// The arena: a room of play of its own for the characters, the weapon,
// the scene and the level entities, entered through a warp volume of
// room 1 (level entity kind 8) off the walk's line, which the player is
// placed in; it starts the player at the arena's start point.
inline constexpr uint32_t arena_room = 3;
inline constexpr int16_t arena_warp_x = 2500, arena_warp_z = 2500, arena_warp_radius = 300;
inline constexpr int16_t arena_start_x = 0, arena_start_z = 0;
inline constexpr uint8_t arena_start_facing = 0x40;  // towards -z, the guard
// The room no run can enter: its level information asks for more joint
// matrices a frame than the game heap holds, and the set-up's request of
// them stops the game. The arena's warp volume into it lies off every
// path.
inline constexpr uint32_t broken_room = 4;
inline constexpr int16_t broken_warp_x = -2500, broken_warp_z = 2500;

// The follow camera's distance behind the player and height above it.
inline constexpr float camera_behind = 450.0f, camera_above = 150.0f;

// The host's meeting points: the HUD's per-frame update, which the
// cartridge holds as MIPS code (hooking mods have it rebuilt from there),
// and room 1's floor texture of floor_texture_size texels square, 16-bit
// texels in quarters of two colours (light in the top left and bottom
// right), an entry of the graphics bank, each floor tile showing it once.
inline constexpr uint32_t floor_texture_asset = 4;
inline constexpr uint32_t floor_texture_size = 16;
inline constexpr uint16_t floor_texel_light = 0xF489, floor_texel_dark = 0x24A5;

// Video: the mode records' registers. A non-interlaced picture of 16-bit
// pixels (type 2) without gamma, 292 pixels a line over the 640 of the
// line's visible span (x scale 292/640 in 2.10), 216 lines over the 237 of
// the field's (y scale 216/237 rounded so that the view comes out at the
// picture's height), and the console's usual timings.
namespace video {
inline constexpr uint32_t mode_type = 2u << 24;
inline constexpr uint32_t control = 0x3202;
inline constexpr uint32_t width = 292, height = 216;
inline constexpr uint32_t burst = 0x03E52239, v_sync = 0x20D, h_sync = 0xC15, leap = 0x0C150C15;
inline constexpr uint32_t h_start = 0x006C02EC, x_scale = 292 * 1024 / 640;
inline constexpr uint32_t origin = 2 * width;
inline constexpr uint32_t y_scale = 0x3A1, v_start = 0x002501FF, v_burst = 0x000E0204, v_intr = 2;
} // namespace video

// Characters: the player's type and the type of a character a room
// places, each a few textured boxes on four joints (body, head, left and
// right leg), their textures' numbers in the graphics bank; the standing
// animation (the first of each type, which a standing player's idle step
// names too) and the walk of walk_frames frames every gait plays, with a
// step at each quarter and three quarters of it, which sounds effect
// footstep_sound (a sine of footstep_period samples, footstep_frames
// frames of 16 samples) for the player's type only.
inline constexpr uint32_t guard_type = 1;
// The type of the character the first rooms place beside the player: it
// has no assets of its own.
inline constexpr uint32_t level_type = 31;
inline constexpr std::array<uint32_t, 3> player_textures = {200, 201, 202};
inline constexpr std::array<uint32_t, 3> guard_textures = {203, 204, 205};
inline constexpr uint32_t character_joints = 4;
inline constexpr uint16_t stand_animation = 0, walk_animation = 1;
inline constexpr uint8_t walk_frames = 24;
inline constexpr uint32_t footstep_sound = 1400;
inline constexpr uint32_t footstep_period = 20;
inline constexpr uint32_t footstep_frames = 110;  // 80 ms
inline constexpr uint16_t flinch_animation = 2;
// The characters' floor shadows' texture in the graphics bank.
inline constexpr uint32_t shadow_texture = 206;

// The guard: the arena's character of the second type. It walks a path of
// four points (a square around its home) at guard_speed, sees the player
// within guard_sight and then stands facing the player until the player is
// beyond guard_reach; a hit makes it flinch for guard_flinch_frames (its
// cry, a sine of guard_cry_period samples, sounds at the flinch's start).
// It has guard_lives lives.
namespace guard_moves {
inline constexpr uint8_t patrol = 1, face = 2, flinch = 3;
}
inline constexpr std::pair<int16_t, int16_t> guard_home = {0, -1800};
inline constexpr std::array<std::pair<int16_t, int16_t>, 4> guard_path = {{{-400, -1400}, {400, -1400}, {400, -2200}, {-400, -2200}}};
inline constexpr uint16_t guard_home_radius = 2400;
inline constexpr uint8_t guard_speed = 12;
inline constexpr uint16_t guard_sight = 800, guard_reach = 1200;
inline constexpr uint16_t guard_arrival = 80;
inline constexpr uint8_t guard_flinch_frames = 20;
inline constexpr uint8_t guard_lives = 3;
// A shot's hit (a point of damage) starts its action of the shots'
// reaction code (shot_reaction): the flinch; dead, its body fades out and
// it is removed.
inline constexpr uint8_t guard_death_flags = 0x01;  // its info record's: the body fades
inline constexpr uint32_t guard_cry_sound = 1401;
inline constexpr uint32_t guard_cry_period = 28;
inline constexpr uint32_t guard_cry_frames = 220;  // 160 ms
inline constexpr uint8_t guard_id = 9;  // its placement's id: the scene's camera looks at it

// The arena's scene (asset 6, arena, arena_scene), started once by a
// re-entry zone (level entity kind 13) on the player's way past the guard:
// a camera at scene_camera looking at the guard; at dialogue_at_ticks a
// dialogue box with dialogue_text and the voice clip (a tone of lines
// voice_line and one above, voice_frames frames of 576 samples), the box
// closed at dialogue_close_ticks, the scene's end at scene_end_ticks; the
// first controller's L skips it from its start on.
inline constexpr uint8_t reentry_kind = 13;
inline constexpr uint32_t arena_scene = 0;
inline constexpr int16_t scene_trigger_x = 0, scene_trigger_z = -2400, scene_trigger_radius = 250;
inline constexpr std::array<int16_t, 3> scene_camera = {-700, 500, -1500};
inline constexpr float scene_guard_facing = 113.0f;  // degrees: towards the camera
inline constexpr int16_t dialogue_at_ticks = 20, dialogue_close_ticks = 260, scene_end_ticks = 600;
inline constexpr const char* dialogue_text = "WELL MET, FENNIK";
inline constexpr uint32_t voice_clip = 20;
inline constexpr uint32_t voice_line = 40;
inline constexpr uint32_t voice_frames = 180;  // 4.7 s
// The dialogue box's sprites' images in the graphics bank: 8-bit
// intensities, the body 32 x 16, the tail 16 x 16.
inline constexpr uint32_t box_body_texture = 207, box_tail_texture = 208;
inline constexpr uint16_t box_body_width = 32, box_body_height = 16, box_tail_side = 16;
// The arena's scenery (test_cart_scenery.cpp): a level object standing
// upright beside the way to the guard, a panel of panel_half_width either
// side of its middle and panel_height tall facing the start, its model
// (panel_model) a textured quad of diagonal stripes (panel_texture, two
// colours) whose texture scrolls: the object asks for the shared scroll
// offsets, which the arena's per-frame room routine steps.
inline constexpr int16_t panel_x = -600, panel_z = -1000;
inline constexpr int16_t panel_half_width = 200, panel_height = 400;
inline constexpr uint32_t panel_model = 30;
inline constexpr uint32_t panel_texture = 209;
inline constexpr std::array<uint8_t, 3> panel_colour_a = {240, 200, 40}, panel_colour_b = {40, 40, 160};
inline constexpr uint8_t arena_frame_routine = 1;
// The scroll offsets' steps a tick (of tile 0's s and t, tile 1's s and t).
inline constexpr std::array<int32_t, 4> arena_scroll_rates = {40, -66, -8, 92};
// The lift: a level object of the room's first list, a box lift_half_side
// either side of its middle and lift_height tall, in a checker texture of
// its own (lift_texture, two colours), whose update handler steps it up
// to lift_target in lift_steps steps, one a frame, once a player stands on
// it, waits lift_pause frames there and steps back home.
inline constexpr int16_t lift_x = 1200, lift_z = -400;
inline constexpr int16_t lift_half_side = 150, lift_height = 40;
inline constexpr int16_t lift_target = floor_height + 300;
inline constexpr uint8_t lift_steps = 30, lift_pause = 30;
inline constexpr uint32_t lift_model = 31;
inline constexpr uint32_t lift_texture = 210;
inline constexpr std::array<uint8_t, 3> lift_colour_a = {240, 120, 30}, lift_colour_b = {120, 50, 20};
// The trap: a level object of the room's first list, a pad trap_half_side
// either side of its middle and trap_height tall in a checker of its own
// (trap_texture), with one of the ids the arena's per-frame room routine
// watches: once a player has touched it the routine cuts the player in
// half.
inline constexpr int16_t trap_x = -1200, trap_z = -400;
inline constexpr int16_t trap_half_side = 150, trap_height = 20;
inline constexpr uint8_t trap_id = 250;
inline constexpr uint32_t trap_model = 32;
inline constexpr uint32_t trap_texture = 212;
inline constexpr std::array<uint8_t, 3> trap_colour_a = {200, 30, 30}, trap_colour_b = {30, 30, 30};
// The ambient zone (test_cart_ambient.cpp): a level entity of the effect
// set kind on the way from the guard to the scene's trigger, which starts
// a particle cluster of cluster_sprites sprites cluster_height_steps x 16
// above the entity's foot (at 0, below the floor, as the trigger volumes
// stand) when the player enters it; its sprites
// cluster_sprite_side texels square, filled with cluster_colour
// (cluster_texture).
inline constexpr uint8_t effect_set_kind = 4;
inline constexpr int16_t cluster_zone_x = 150, cluster_zone_z = -2000, cluster_zone_radius = 300;
inline constexpr uint32_t cluster_sprites = 6;
inline constexpr uint8_t cluster_height_steps = 19;
inline constexpr uint16_t cluster_sprite_side = 32;
inline constexpr uint32_t cluster_texture = 211;
inline constexpr std::array<uint8_t, 3> cluster_colour = {230, 40, 200};

// The arena's weapon: the gun of held kind 9, given by a pickup (level
// object pickup_id, standing at pickup_x, pickup_z) that the arena's match
// script (match_script, its data the bots' board) runs the pickup pass of.
inline constexpr uint8_t weapon_kind = 9;
inline constexpr uint16_t match_script = 0xB7;
inline constexpr uint8_t pickup_id = 1;
inline constexpr uint32_t pickup_model = 1;
inline constexpr int16_t pickup_x = 0, pickup_z = -2400;
// The gun's animations of the player's table: held (what the release cue
// starts), drawn, fired and put away; the fire and release events' kinds
// (the fire event's kind less fire_event_kind is the hand slot); the hand
// the gun fires from, a joint of the player's skeleton at its chest.
inline constexpr uint16_t gun_held_animation = 15, gun_draw_animation = 123, gun_fire_animation = 124,
                          gun_put_away_animation = 125;
inline constexpr uint8_t fire_event_kind = 19, release_event_kind = 3;
inline constexpr uint32_t gun_hand_joint = 4;
// A shot that meets a character hits it with the shared attack table's
// shot_attack: a point of damage and the reaction of code shot_reaction
// (the action of that code in the character's type's action list).
inline constexpr uint8_t shot_attack = 26, shot_reaction = 1;
// A hit's spray and puff show effect_disc_texture: a white disc
// effect_disc_side texels across.
inline constexpr uint32_t effect_disc_texture = 213;
inline constexpr uint16_t effect_disc_side = 16;
} // namespace test_cart

// The saves' additions: the set-up index of a room's level-info header,
// and the set-up routines those indices name in the game data.
Bytes save_room_header(uint32_t room, Bytes header);
void plant_save_data(uint8_t* rdram);

class AssetTreeBuilder;
class LevelBuilder;
// The rooms' additions: room 1's entrance and room 2's start point and lit
// props (the level), and the game data their set-up reads.
void rooms_level(LevelBuilder& level);
void plant_rooms_data(uint8_t* rdram);
// A level entity record: a volume (an upright cylinder) standing on
// (x, y, z), its kind, flags, sub-kind and parameters A and B.
Bytes level_entity_record(int16_t x, int16_t y, int16_t z, int16_t radius, int16_t height, uint8_t kind, uint8_t flags,
                          uint8_t sub_kind, uint32_t param_a, uint32_t param_b);

// The arena (test_cart_arena.cpp): room 1's entrance into it, its own
// tables (the level), its level information, and the game data its
// set-up and what it holds read.
Bytes arena_entrance();
void arena_level(LevelBuilder& level);
Bytes with_arena_header(uint32_t room, Bytes header);
void plant_arena_data(uint8_t* rdram);
// The arena's scenery (test_cart_scenery.cpp): its level objects and their
// models (returning its objects of the room's first list, which the arena
// writes with its others), their textures in the graphics bank, and the
// game data their drawing and the room's per-frame routine read.
std::vector<Bytes> scenery_level(LevelBuilder& level);
void scenery_textures(std::vector<std::optional<Bytes>>& bank);
void plant_scenery_data(uint8_t* rdram);
// The arena's ambient zone (test_cart_ambient.cpp): its level entity, its
// puff's image in the graphics bank, and the game data its puffs read.
Bytes ambient_zone();
void ambient_textures(std::vector<std::optional<Bytes>>& bank);
void plant_ambient_data(uint8_t* rdram);
// The guard (test_cart_guard.cpp): its type's moves (key, script), its
// placement and zone in the arena, and the game data its moves read.
std::vector<std::pair<uint8_t, Bytes>> guard_moves();
// Its action list: the hit reaction a shot's hit starts.
Bytes guard_actions();
void guard_level(LevelBuilder& level);
void plant_guard_data(uint8_t* rdram);
// The scene (test_cart_scene.cpp): its trigger in the arena, its assets (the
// scene, the voice clip and the speech decoder's code tables), the dialogue
// boxes' sprites' images in the graphics bank
// and the front end's dialogue option, on, with what the dialogue boxes
// draw: their class routines, colour, sprites and look.
Bytes scene_trigger();
void scene_assets(AssetTreeBuilder& tree);
void plant_scene_data(uint8_t* rdram);
void scene_textures(std::vector<std::optional<Bytes>>& bank);

// The weapon (test_cart_weapon.cpp): the gun's animations (by id: their
// frames, a still pose held, and their events' times and kinds), which the
// player's table takes; the arena's script ids, the pickup's level object
// placement, the match script's asset, and the game data the script's
// commands, the pickup and the shot read.
struct GunAnimation {
    uint16_t id;
    uint8_t frames;
    std::vector<std::pair<float, uint8_t>> events;
};
std::vector<GunAnimation> gun_animations();
std::vector<uint16_t> arena_script_ids();
Bytes weapon_pickup_placement();
void weapon_assets(AssetTreeBuilder& tree);
void plant_weapon_data(uint8_t* rdram);
// The shots' effects (test_cart_weapon_effects.cpp): their sprites' image
// in the graphics bank; their classes' routines and the game data their
// looks read.
void weapon_effect_textures(std::vector<std::optional<Bytes>>& bank);
void plant_weapon_effects(uint8_t* rdram);

// The characters' types (test_cart_characters.cpp): their models, info
// records and animations; their textures in the graphics bank; the game
// data their drawing, animation events and footsteps read.
void character_assets(AssetTreeBuilder& tree);
void character_textures(std::vector<std::optional<Bytes>>& bank);
void plant_character_data(uint8_t* rdram);
// A render-mode display list at `list`: one cycle, the blender's `mode`.
void plant_render_mode(uint8_t* rdram, uint32_t list, uint32_t mode);
// A sound effect of the bank's first instrument: a sine of `period`
// samples played once for `frames` frames of 16 samples.
struct ToneEffect {
    uint32_t id, period, frames;
};
std::vector<ToneEffect> character_sounds();

// The host's additions (test_cart_host.cpp): the HUD update's code words,
// the floor texture's texels as the graphics bank holds them, and a floor
// given that texture.
struct GeometryGroup;
std::pair<uint32_t, std::vector<uint32_t>> hud_update_code_words();
Bytes floor_texels();
GeometryGroup textured_floor(GeometryGroup floor);

// The game data the player's walk and jump and the follow camera read
// (test_cart_walk.cpp).
void plant_walk_constants(uint8_t* rdram);
// The video-mode records (test_cart_video.cpp).
void plant_video_modes(uint8_t* rdram);

// The presses that take the front end into play, an input script: A held a
// quarter second every half second, each run of presses only in its room:
// the logo's stages, the title page, which a press fades out towards the
// menu room, and the menu room's page, which a press takes on to the
// continue of the first task and so into room 1 (about 12 s of game time).
std::string front_end_into_play_presses();

TestCartridge make_test_cartridge();
// Made once per program: making one deflates megabytes.
const TestCartridge& test_cartridge();

// The cartridge's sound (test_cart_sound.cpp): the sound bank asset, and a
// room's level information header with the room's music record.
class AssetTreeBuilder;
void sound_bank_assets(AssetTreeBuilder& tree);
// The game data the sounds of play read.
void plant_sound_constants(uint8_t* rdram);
Bytes with_room_music(uint32_t room, Bytes header);

} // namespace test

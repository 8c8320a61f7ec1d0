/*
 * Gives game code what it needs to attach a behaviour to a light. A creator fills a
 * LightControllerTemplate and, where the behaviour needs data, a LightBlock;
 * light_controller_create makes the object from the template, the light's address and a size, and
 * the block is copied in behind the 24-byte head. From then on the numbers in the head choose the
 * routines: kind the step run each frame, type the message, destroy and free routines. They meet
 * in console memory, in the controller, its block and the light it points to, so a block's layout
 * is an agreement between its creator and the routines that read it.
 */
#pragma once
// Light controllers (class 53): one object per driven light, counting its
// lifetime down, running one update kind a frame and answering messages;
// their creators, the update kinds and per-type message routines, and the
// room lights-out switch.
#include <vector>

#include "game/record_view.h"

namespace game {

namespace light_controller {
inline constexpr uint32_t object_class = 53;
inline constexpr uint32_t head_size = 24;
inline constexpr RecordField<uint8_t> tag{0x0C};
// Offsets 0x0E to 0x13 follow the six template bytes in order: template byte n matches 0x0E + n,
// so lifetime at byte 2 is found at 0x10 and type at byte 4 at 0x12. The two layouts have to be
// kept in step.
inline constexpr RecordField<uint8_t> flags{0x0E};  // bit 0 timed, bit 1 owns the light
// Signed, and to be tested for -1 before any table lookup: entry -1 of kind_table would be the
// word at 0x8008B0EC, which lies in front of the table and belongs to the class-52 message table.
inline constexpr RecordField<int8_t> kind{0x0F};    // -1 none
// A signed halfword, so 32767 is the longest lifetime; a stored 0x8000 or more reads back as
// negative.
inline constexpr RecordField<int16_t> lifetime{0x10};
inline constexpr RecordField<uint8_t> type{0x12};
// The light_kit setters load this word again on each call, so changing it sends later strength and
// position writes to another light.
inline constexpr RecordField<uint32_t> light{0x14};
// Equal to head_size: the light's address at 0x14 takes the last four head bytes and the kind's
// own data follows directly.
inline constexpr uint32_t block = 0x18;
inline constexpr uint8_t timed = 1, owns_light = 2;
// Both are signed, so comparing them with a kind of -1 stays a signed comparison; an unsigned
// count would turn -1 into 4294967295.
inline constexpr int32_t kinds = 24, types = 42;
} // namespace light_controller

namespace light_tables {
// One 4-byte routine address per kind: kind 5 is at 0x8008B0F0 + 20 = 0x8008B104. The 24 entries
// end exactly where type_message_table begins.
inline constexpr vaddr kind_table = 0x8008B0F0;
// Indexed by type, 42 entries or 168 bytes. The type field is a byte and could hold up to 255, but
// entry 42 is already the first word of follow_chain_table.
inline constexpr vaddr type_message_table = 0x8008B150;
// This table and type_free_table have 42 entries each and lie back to back, so a new type number
// needs an entry in both as well as in type_message_table.
inline constexpr vaddr type_destroy_table = 0x8008B208;
inline constexpr vaddr type_free_table = 0x8008B2B0;
// There are 16 bytes up to type_destroy_table, room for four addresses, which bounds the chain
// number used as an index here.
inline constexpr vaddr follow_chain_table = 0x8008B1F8;
inline constexpr vaddr char_submessage_table = 0x8008B358;
inline constexpr vaddr cycle_action_table = 0x8008B364;
inline constexpr vaddr coords_chain_table = 0x8008B36C;
inline constexpr vaddr coords_message_table = 0x8008B370;
inline constexpr vaddr char_message_table_b = 0x8008B374;
inline constexpr vaddr char_message_table_c = 0x8008B37C;
inline constexpr vaddr sound_ids = 0x800A66E4;
// Indices run from 0 to 9: the last word is at 0x800A6708, and index 10 would read the first word
// of colour_base.
inline constexpr uint32_t sound_count = 10;  // words at sound_ids
inline constexpr vaddr event33_classes = 0x800A6670;  // one class word
inline constexpr vaddr message4_classes = 0x800A5168;
} // namespace light_tables

// Game-data presets and constants the creators and kinds read.
namespace light_presets {
// In memory the order is low, middle, high, each table 96 bytes long, so an index of 24 into
// flicker_low silently reads flicker_middle's first entry.
inline constexpr vaddr flicker_middle = 0x800A67C0, flicker_low = 0x800A6760, flicker_high = 0x800A6820;  // 24 each
inline constexpr vaddr flash_peaks = 0x800A66C0;                                                         // 9
// The tables differ in width: base and amplitude hold nine words each (36 bytes up to the next
// table), rate holds three (12 bytes). One index step therefore does not suit all of them.
inline constexpr vaddr colour_base = 0x800A670C, colour_amplitude = 0x800A6730, colour_rate = 0x800A6754;  // 3
// These three and the three time tables on the next line are parallel, 20 bytes apart. Preset 3
// has its high value at 0x800A688C and its ramp time at 0x800A68DC; a preset of 5 would run into
// the next table.
inline constexpr vaddr cycle_high = 0x800A6880, cycle_low = 0x800A6894, cycle_start = 0x800A68A8;          // 5 each
inline constexpr vaddr cycle_low_time = 0x800A68BC, cycle_ramp_time = 0x800A68D0, cycle_high_time = 0x800A68E4;
// Entry p of table t is at burst + 12t + 4p: table 2, entry 1 is at 0x800A6914. The 108 bytes end
// at pulse_base.
inline constexpr vaddr burst = 0x800A68F8;          // nine tables of three, 12 bytes apart
inline constexpr vaddr pulse_base = 0x800A6964, pulse_amplitude = 0x800A699C, pulse_speed = 0x800A69D4;  // 14
inline constexpr vaddr scenery_offset = 0x800A66B4;    // 3 floats: kind 3's point
inline constexpr vaddr char_light_offset = 0x800A6A0C;  // 3 floats
inline constexpr vaddr flash_chance = 0x800A6AD4;
inline constexpr vaddr phase_scale_i = 0x800A6AD8, rate_i = 0x800A6ADC, smoothing_l = 0x800A6AE0, rate_j = 0x800A6AE4;
inline constexpr vaddr phase_scale_g = 0x800A6AE8, rate_g = 0x800A6AEC, smoothing_k = 0x800A6AF0;
inline constexpr vaddr ambient_pulse_rate = 0x800A6AF4, smoothing_a = 0x800A6AF8, smoothing_ex = 0x800A6AFC;
inline constexpr vaddr phase_scale_b = 0x800A6B00, pulse_limit = 0x800A6B04, phase_scale_dbobj = 0x800A6B08;
inline constexpr vaddr phase_scale_char = 0x800A6B0C, decay_factor = 0x800A6B10;
inline constexpr vaddr lights_out_ambient = 0x800886F0, lights_out_level = 0x800886F4, normal_ambient = 0x800886F8;
} // namespace light_presets

// The 6-byte template a creator hands light_controller_create.
struct LightControllerTemplate {
    uint8_t flags;
    int8_t kind;
    // Held here in the host's byte order, while the console copy is big-endian. The struct
    // therefore has to go through light_template_write and cannot be copied as raw bytes.
    int16_t lifetime;
    uint8_t type;
    // The default lets a creator give just the first four values and still have a defined sixth
    // byte.
    uint8_t spare = 0;
};

// A kind block as a creator builds it: big-endian fields in order.
class LightBlock {
public:
    // The appending calls return the block so that they can be chained, and their order alone sets
    // the offsets: f32, f32, half, byte puts fields at 0, 4, 8 and 10 and leaves size() at 11.
    LightBlock& f32(float v);
    LightBlock& word(uint32_t v);
    LightBlock& half(uint16_t v);
    LightBlock& byte(uint8_t v);
    LightBlock& pad(uint32_t count);
    // The bytes appended so far, so take it after the last field when it is used as the block size
    // for a creator.
    uint32_t size() const { return static_cast<uint32_t>(bytes_.size()); }
    void copy_to(uint8_t* rdram, vaddr at) const;
    // Laid on the caller's stack and copied to `at` with memcpy, as the
    // controller creators copy their blocks.
    void memcpy_to(uint8_t* rdram, recomp_context* ctx, vaddr at) const;

private:
    // Host memory: nothing reaches the controller until copy_to or memcpy_to is called, and fields
    // appended after that are not in the console copy.
    std::vector<uint8_t> bytes_;
};

// The six template bytes as a creator lays them out.
void light_template_write(uint8_t* rdram, vaddr at, const LightControllerTemplate& t);
// light_controller_create through its declaration, the template laid on the
// caller's stack.
vaddr create_light_controller(uint8_t* rdram, recomp_context* ctx, const LightControllerTemplate& t, vaddr light,
                              uint32_t block_size, uint32_t tag, uint32_t group);
// What light_at_position gives the light it makes besides its position.
struct LightLook {
    // Same order as the matching arguments of light_at_position, so a brace list reads like that
    // call. Strength and colours are bytes; a float level goes through light_byte, which wraps
    // instead of clamping: 255.9 gives 255, but 256.0 gives 0.
    uint8_t strength, red, green, blue, group_mask, off;
};
struct NewLight {
    int32_t x, y, z;
    LightLook look;
};
// light_at_position through its declaration: with a template and a position
// (three words) in console memory, or with both laid on the caller's stack.
vaddr create_light_with_controller(uint8_t* rdram, recomp_context* ctx, vaddr templ, vaddr position, const LightLook& look,
                                   uint32_t block_size, uint32_t tag, uint32_t group);
// For values known in host code. The stack copies last only for the call, so their addresses must
// not be kept afterwards.
vaddr create_light_with_controller(uint8_t* rdram, recomp_context* ctx, const LightControllerTemplate& t,
                                   const NewLight& light, uint32_t block_size, uint32_t tag, uint32_t group);
void light_remove_from(uint8_t* rdram, recomp_context* ctx, vaddr light);
// The strength and colour byte of a float: truncated, low 8 bits.
inline uint8_t light_byte(float f) { return static_cast<uint8_t>(trunc_w_s(f)); }

// Controller object and its class handlers.
GAME_ROUTINE(light_controller_create, 0x1516037C, PtrOrNull(Ptr templ, Ptr light, uint32_t size, uint8_t tag, uint32_t group));
// Eleven argument words: templ, position, strength and red go in a0-a3, green is at sp+0x10, and
// the rest follow in steps of four up to group at sp+0x28.
GAME_ROUTINE(light_at_position, 0x151602C0, PtrOrNull(Ptr templ, Ptr position, uint8_t strength, uint8_t red, uint8_t green, uint8_t blue, uint8_t group_mask, uint8_t off, uint32_t size, uint8_t tag, uint32_t group));
GAME_ROUTINE(light_controller_update, 0x151603FC, void(Out controller));
GAME_ROUTINE(light_controller_message, 0x151604A0, void(Out controller, Ptr data, uint8_t message));
GAME_ROUTINE(light_controller_destroy, 0x15161804, void(Out controller));
GAME_ROUTINE(light_controller_free, 0x15161860, void(Out controller));
GAME_ROUTINE(light_controller_destroy_retire, 0x151617C4, void(Out controller));
GAME_ROUTINE(light_controller_destroy_free, 0x151617E4, void(Out controller));
GAME_ROUTINE(light_attached_destroy_retire, 0x15161714, void(Out controller));
GAME_ROUTINE(light_attached_destroy_retire_b, 0x1516176C, void(Out controller));
GAME_ROUTINE(light_attached_destroy_free, 0x15161740, void(Out controller));
GAME_ROUTINE(light_attached_destroy_free_b, 0x15161798, void(Out controller));
GAME_ROUTINE(light_controllers_message, 0x151616D0, void(uint8_t type, uint8_t message, uint32_t value));
GAME_ROUTINE(broadcast_event33_lights, 0x15160274, void(Ptr data, uint8_t message));
GAME_ROUTINE(light_sound_random, 0x151618BC, void(uint16_t volume, uint16_t value, uint8_t byte, uint32_t word, Ptr position, uint16_t near, uint16_t far));

// Creators (arguments as their table rows give them).
GAME_ROUTINE(light_controller_kind_i, 0x1516127C, PtrOrNull(Ptr light, uint8_t tag, uint32_t group));
GAME_ROUTINE(light_controller_kind_l, 0x15161334, PtrOrNull(Ptr light, uint8_t tag, uint32_t group));
GAME_ROUTINE(light_controller_on_dbobj, 0x15161408, PtrOrNull(Ptr light, uint8_t tag, uint32_t group));
GAME_ROUTINE(light_controller_kind_j, 0x15161494, PtrOrNull(Ptr light, uint8_t tag, uint32_t group));
GAME_ROUTINE(light_controller_kind_g, 0x15161540, PtrOrNull(Ptr light, uint8_t tag, uint32_t group));
GAME_ROUTINE(light_controller_kind_c, 0x151615F8, PtrOrNull(Ptr light, uint8_t sound, uint32_t preset, uint8_t type, uint8_t tag, uint32_t group));
GAME_ROUTINE(light_controller_kind_k, 0x15162034, PtrOrNull(Ptr light, uint8_t tag, uint32_t group));
// Kind comes before lifetime here, while light_controller_kind_a and light_controller_cycle_create
// take lifetime first. All are integers, so a swapped pair is easy to miss.
GAME_ROUTINE(light_controller_kind_f, 0x151623F4, PtrOrNull(Ptr light, uint32_t preset, uint8_t type, uint8_t flags, int8_t kind, int16_t lifetime, uint8_t tag, uint32_t group));
GAME_ROUTINE(light_controller_kind_a, 0x15162740, PtrOrNull(Ptr light, uint32_t preset, uint8_t type, uint8_t flags, int16_t lifetime, int8_t kind, uint8_t tag, uint32_t group));
GAME_ROUTINE(light_controller_cycle_create, 0x1516295C, PtrOrNull(Ptr light, uint32_t preset, uint8_t type, uint8_t flags, int16_t lifetime, int8_t kind, int8_t phase0, int8_t phase1, int8_t phase2, int8_t phase3, uint32_t extra, uint8_t tag, uint32_t group));
GAME_ROUTINE(light_at_position_ex, 0x1516284C, PtrOrNull(Ptr templ, Ptr position, uint8_t red, uint8_t green, uint8_t blue, uint8_t group_mask, uint8_t off, uint32_t extra, uint32_t preset, uint8_t tag, uint32_t group));
// The two unread words still hold their places at sp+0x24 and sp+0x28. Leaving them out would move
// chain from sp+0x2C to sp+0x24 and shift everything after it.
GAME_ROUTINE(light_at_character, 0x15160A58, PtrOrNull(PtrOrNull character, uint8_t joint, Ptr offset, uint8_t flags, int16_t lifetime, uint8_t strength, uint8_t red, uint8_t green, uint8_t blue, uint32_t not_read_a, uint32_t not_read_b, int8_t chain, uint32_t extra, uint8_t sub_type, uint8_t tag, uint32_t group));
// Scale is the fifth word, so it travels on the stack at sp+0x10 as the float's bits, not in a
// float register.
GAME_ROUTINE(light_follow_create, 0x15160CDC, PtrOrNull(PtrOrNull character, uint8_t joint, Ptr start, Ptr aim, float scale, uint8_t flags, int16_t lifetime, uint8_t strength, uint8_t red, uint8_t green, uint8_t blue, uint8_t beam, uint8_t sub_type, uint8_t reaction, uint8_t tag, uint32_t group));
GAME_ROUTINE(light_at_position_c, 0x15161E24, PtrOrNull(PtrOrNull character, uint8_t sub_type, uint8_t flags, int16_t lifetime, uint8_t strength, uint8_t red, uint8_t green, uint8_t blue, uint8_t tag, uint32_t group));
GAME_ROUTINE(type_spawn_light, 0x151619A0, PtrOrNull(uint32_t record, int16_t lifetime, uint8_t tag, uint32_t group));
GAME_ROUTINE(light_controller_kind_e, 0x15162FAC, PtrOrNull(Ptr light, uint8_t variant, uint8_t type, uint8_t flags, int16_t lifetime, int8_t kind, uint8_t tag, uint32_t group));
// Lifetime comes before flags here, the reverse of light_controller_kind_e, and the unread word
// keeps tag at sp+0x18.
GAME_ROUTINE(light_controller_kind_b, 0x15163604, PtrOrNull(Ptr light, uint8_t variant, uint8_t type, int16_t lifetime, uint8_t flags, uint32_t not_read_a, uint8_t tag, uint32_t group));
GAME_ROUTINE(light_controller_plain_create, 0x1516381C, PtrOrNull(Ptr light, uint8_t type, uint8_t tag, uint32_t group));
GAME_ROUTINE(light_controller_kind_d, 0x1516387C, PtrOrNull(Ptr light, uint8_t flags, int8_t kind, int16_t lifetime, uint8_t type, uint32_t extra, uint8_t tag, uint32_t group));
GAME_ROUTINE(light_controller_kind_h, 0x15164208, PtrOrNull(Ptr light, uint8_t id, uint8_t tag, uint32_t group));
// Takes a separate address for each coordinate, where light_at_position takes one address of three
// consecutive words.
GAME_ROUTINE(light_follow_coords_create, 0x15163414, PtrOrNull(Ptr templ, Ptr x, Ptr y, Ptr z, int8_t chain, uint8_t message, uint8_t strength, uint8_t red, uint8_t green, uint8_t blue, uint8_t group_mask, uint8_t off, uint32_t extra, uint8_t tag, uint32_t group));
GAME_ROUTINE(dbobj_light_create, 0x15163A60, PtrOrNull(uint8_t id, uint8_t tag, uint32_t group));
GAME_ROUTINE(char_light_random, 0x15163BE8, PtrOrNull(PtrOrNull character, uint8_t tag, uint32_t group));
// The room's normal or lights-out look.
GAME_ROUTINE(room_light_groups_setup, 0x151645C4, void(uint8_t out));

// Update kinds, each (controller) -> 0 ends it.
GAME_ROUTINE(light_kind_full_strength, 0x15160600, uint32_t(Ptr controller));
// Fewer kind routines are declared here than kind_table has entries, so a kind number cannot be
// read off a routine's place in this list.
GAME_ROUTINE(light_kind_pulse, 0x1516065C, uint32_t(Out controller));
GAME_ROUTINE(light_kind_flicker, 0x15160684, uint32_t(Out controller));
GAME_ROUTINE(light_kind_flashes, 0x151607A4, uint32_t(Out controller));
GAME_ROUTINE(light_kind_cycle, 0x15162B28, uint32_t(Out controller));
GAME_ROUTINE(light_kind_colour_pulse, 0x15162510, uint32_t(Out controller));
GAME_ROUTINE(light_kind_on_dbobj, 0x151606A8, uint32_t(Ptr controller));
GAME_ROUTINE(light_kind_follow_joint, 0x15160B74, uint32_t(Ptr controller));
GAME_ROUTINE(light_kind_beam, 0x15160E30, uint32_t(Ptr controller));
GAME_ROUTINE(light_kind_spawn_record, 0x15161A68, uint32_t(Ptr controller));
GAME_ROUTINE(light_kind_follow_char, 0x15161F2C, uint32_t(Ptr controller));
GAME_ROUTINE(light_kind_burst_flashes, 0x151630F4, uint32_t(Out controller));
GAME_ROUTINE(light_kind_follow_coords, 0x15163504, uint32_t(Ptr controller));
GAME_ROUTINE(light_kind_pulse_once, 0x15163704, uint32_t(Out controller));
GAME_ROUTINE(light_kind_effect_table, 0x151638E0, uint32_t(Ptr controller));
GAME_ROUTINE(light_kind_pulse_dbobj, 0x15163B98, uint32_t(Out controller));
GAME_ROUTINE(light_kind_decay, 0x1516429C, uint32_t(Out controller));
GAME_ROUTINE(light_kind_swing, 0x151644A8, uint32_t(Ptr controller));
GAME_ROUTINE(light_kind_on_dbobj_point, 0x151643F8, uint32_t(Ptr controller));
// Steps and helpers the kinds share.
GAME_ROUTINE(light_pulse_step, 0x15163CF8, void(Out block, Ptr controller));
// Controller first, then block, the reverse of light_pulse_step. Both are console addresses, so
// check the order at each call.
GAME_ROUTINE(light_flicker_step, 0x15163DEC, void(Ptr controller, Out block));
// Takes the address of each value instead of a block, so it depends on no block layout and kinds
// with different blocks can use it.
GAME_ROUTINE(light_flash_start, 0x15160954, void(Out level, Ptr peak, Out rate, Out delay, Ptr controller));
// The unread byte must still be passed: in debug builds, a call through a run-time address stops
// the program when it gives fewer words than the declaration names.
GAME_ROUTINE(light_cycle_dbobj_on, 0x15162EF8, void(Ptr controller, uint8_t not_read_a));
GAME_ROUTINE(light_cycle_dbobj_off, 0x15162F50, void(Ptr controller, uint8_t not_read_a));
// The block address is separate from the controller, so the part this step uses need not start at
// offset 0x18.
GAME_ROUTINE(light_follow_char_step, 0x15163F50, uint32_t(Ptr controller, Ptr block));
GAME_ROUTINE(char_is_other_live, 0x15161238, uint32_t(Ptr character, uint32_t other));
GAME_ROUTINE(light_follow_chain_pulse, 0x15163CD0, uint32_t(Out controller));
GAME_ROUTINE(light_place_on_dbobj, 0x1516441C, void(Ptr controller, Ptr block));
// With two addresses in front, length and angle_x travel as float bits in a2 and a3, and angle_z
// on the stack at sp+0x10.
GAME_ROUTINE(light_place_swung, 0x151644F4, void(Ptr controller, Ptr pivot, float length, float angle_x, float angle_z));
// The ambient pulse handler object.
GAME_ROUTINE(ambient_pulse_spawn, 0x15162110, void());
GAME_ROUTINE(ambient_pulse_update, 0x151621B8, void(Out object));

// Per-type message routines, each (controller, data, message).
GAME_ROUTINE(light_char_message, 0x15161F4C, void(Out controller, Ptr data, uint8_t message));
// Like its neighbours it takes controller, data and message in that order. A routine entered in
// type_message_table needs this same shape, because the caller picks it by number and passes the
// same three words.
GAME_ROUTINE(light_coords_message, 0x151635A8, void(Ptr controller, Ptr data, uint8_t message));
GAME_ROUTINE(light_message_off_on, 0x151639D0, void(Ptr controller, Ptr data, uint8_t message));
GAME_ROUTINE(light_message_on_off, 0x15163A18, void(Ptr controller, Ptr data, uint8_t message));
GAME_ROUTINE(light_char_message_b, 0x15163FEC, void(Out controller, Ptr data, uint8_t message));
GAME_ROUTINE(light_char_message_c, 0x15164134, void(Out controller, Ptr data, uint8_t message));
GAME_ROUTINE(light_char_release_message, 0x151640C0, void(Out controller, Ptr data, uint8_t message));
GAME_ROUTINE(light_flash_message, 0x1516434C, void(Out controller, Ptr data, uint8_t message));
GAME_ROUTINE(light_block_flag_message, 0x151643A8, void(Out controller, Ptr data, uint8_t message));

} // namespace game

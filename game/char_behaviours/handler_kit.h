#pragma once
// What the event handlers acting on other characters and the world share:
// the current character and its command word, slots and PlayerStates, joint
// points, and forwarding rows: a handler that only calls routines of other
// subsystems with fixed arguments is a list of calls, each a callee and its
// argument words taken from constants, the character, its slot, the command
// word, the event kind or game data.
#include <bit>
#include <span>

#include "game/camera/camera_record.h"
#include "game/char_behaviours/behaviour_frame.h"
#include "game/characters/character_record.h"
#include "game/characters/placements.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/gfx/leaf_maths.h"
#include "game/player/player_state.h"

namespace game::handler_kit {

namespace cr = character_record;

// CharacterRecord fields by the names the handlers' descriptions use; most
// alias fields of the record's own list under the character core's names.
namespace chr {
inline constexpr RecordField<uint32_t> class_word = cr::class_word;
inline constexpr RecordField<uint8_t> life_state = cr::sub_kind;
inline constexpr RecordField<float> vel_y = cr::speed_y;
inline constexpr RecordField<float> height_above_floor = cr::floor_dist;
inline constexpr RecordField<float> facing_deg = cr::facing;
inline constexpr RecordField<float> step_speed = cr::speed_target;
inline constexpr RecordField<uint32_t> owner_joint = cr::link_arg;
inline constexpr RecordField<int8_t> event_countdown{0x064};
inline constexpr RecordField<uint8_t> owner_slot = cr::owner;
inline constexpr RecordField<uint8_t> view_hidden = cr::idle_bits;
inline constexpr RecordField<uint16_t> yaw = cr::heading;
inline constexpr RecordField<uint16_t> yaw_base = cr::yaw;
inline constexpr RecordField<uint8_t> launch_flag = cr::motion_state;
inline constexpr RecordField<uint8_t> spawn_param = cr::landing_stance;
inline constexpr RecordField<uint8_t> control_lock = cr::landing_marker;
inline constexpr RecordField<uint8_t> shake_param{0x085};
inline constexpr RecordField<uint32_t> hidden_parts = cr::part_flags;
inline constexpr RecordField<float> angle_x = cr::pitch;
inline constexpr RecordField<float> height_offset = cr::type_height;
inline constexpr RecordField<int16_t> eye_height = cr::bounds_b_centre;
inline constexpr RecordField<uint32_t> char_flags = cr::flags;
inline constexpr RecordField<uint8_t> state_bits = cr::landing_flags;
inline constexpr RecordField<uint8_t> misc_flags = cr::catch_flags;
inline constexpr RecordField<uint8_t> busy = cr::action_hold;
inline constexpr RecordField<uint8_t> hit_countdown = cr::catch_timer;
inline constexpr RecordField<uint8_t> hit_param_109 = cr::hold_brake;
inline constexpr RecordField<uint8_t> state_bits_10b = cr::hold_flags;
inline constexpr RecordField<int16_t> event_hold = cr::action_timer;
inline constexpr RecordField<uint8_t> hit_source_slot = cr::target;
inline constexpr RecordField<uint8_t> reaction_timer = cr::hit_immunity;
inline constexpr RecordField<uint8_t> event_index = cr::anim_event_next;
inline constexpr RecordField<float> scale_far{0x148};
inline constexpr RecordField<float> scale_x_target = cr::base_scale_x;
inline constexpr RecordField<float> scale_y_target = cr::base_scale_y;
inline constexpr RecordField<float> scale_rate = cr::scale_step;
inline constexpr RecordField<int16_t> shadow_size = cr::type_value;
inline constexpr RecordField<uint8_t> health = cr::life;
inline constexpr RecordField<float> last_floor_y = cr::fall_start_y;
inline constexpr RecordField<uint8_t> event_flags_1fc = cr::anim_flags;
inline constexpr RecordField<uint8_t> motion_a_mode = cr::mouth_open;
inline constexpr RecordField<uint32_t> move_pos = cr::move_script;
inline constexpr RecordField<int16_t> target_height = cr::fixed_floor;
inline constexpr RecordField<uint16_t> move_param_22e = cr::attack_cooldown;
inline constexpr RecordField<uint8_t> move_key = cr::default_key;
inline constexpr RecordField<uint8_t> move_param_239 = cr::reaction_set;
inline constexpr RecordField<uint16_t> step_anim = cr::move_anim;
inline constexpr RecordField<uint8_t> wobble_b = cr::acceleration;
inline constexpr RecordField<uint8_t> wobble_c = cr::brake;
inline constexpr RecordField<uint8_t> event_param_24f = cr::turning_kind;
inline constexpr RecordField<uint8_t> launch_lift = cr::shape_selector;
inline constexpr RecordField<uint32_t> state_flags_25c = cr::alert_flags;
inline constexpr RecordField<uint8_t> ride_slot = cr::stood_char;
inline constexpr RecordField<uint8_t> event_param_2cb{0x2CB};
inline constexpr RecordField<float> launch_vel_y{0x2D8};
inline constexpr RecordField<float> launch_gravity{0x2DC};
inline constexpr RecordField<float> launch_speed{0x2E0};
inline constexpr RecordField<uint32_t> held_value = cr::held;
inline constexpr RecordField<int32_t> aux_word{0x2E8};
inline constexpr RecordField<uint16_t> look_mode = cr::idle_flags;
inline constexpr RecordField<uint8_t> lit = cr::light_count;
} // namespace chr

// PlayerState fields by the handlers' names.
namespace ps {
inline constexpr RecordField<int16_t> pstate_08{0x008};
inline constexpr RecordField<uint8_t> idle_repeat{0x00C};
inline constexpr RecordField<uint16_t> idle_anim{0x00E};
inline constexpr RecordField<int16_t> turn_offset{0x012};
inline constexpr RecordField<uint8_t> idle_set{0x016};
inline constexpr RecordField<int16_t> ammo_count{0x024};
inline constexpr RecordField<uint8_t> byte_26{0x026};
inline constexpr RecordField<uint8_t> launch_state{0x031};
inline constexpr RecordField<uint32_t> pstate_flags{0x038};
inline constexpr RecordField<uint8_t> ledge_44{0x044};
inline constexpr RecordField<uint8_t> alert{0x04B};
inline constexpr RecordField<uint8_t> ledge_54{0x054};
inline constexpr RecordField<int16_t> pstate_66{0x066};
inline constexpr RecordField<uint8_t> held_weapon{0x078};
inline constexpr RecordField<uint8_t> weapon_mode{0x07D};
inline constexpr RecordField<uint8_t> listener_mode{0x094};
inline constexpr RecordField<uint8_t> ledge_97{0x097};
inline constexpr RecordField<float> float_a8{0x0A8};
inline constexpr RecordField<uint8_t> byte_ac{0x0AC};
inline constexpr RecordField<uint8_t> byte_ad{0x0AD};
inline constexpr RecordField<float> aim_start{0x0DC};   // three floats
inline constexpr RecordField<float> aim_vector{0x0E8};  // three floats
inline constexpr RecordField<uint8_t> held_state{0x11A};
inline constexpr RecordField<uint8_t> flags_128{0x128};
inline constexpr RecordField<uint16_t> mp_shot_count{0x12C};
inline constexpr RecordField<float> aim_pitch{0x170};
inline constexpr RecordField<uint8_t> first_person{0x197};
inline constexpr RecordField<uint8_t> beam_mode{0x198};
inline constexpr RecordField<uint8_t> byte_19b{0x19B};
inline constexpr RecordField<uint16_t> charge{0x19C};
inline constexpr RecordField<uint8_t> anim_try_count{0x1A9};
inline constexpr RecordField<int16_t> counter_1aa{0x1AA};
inline constexpr RecordField<int8_t> byte_4a{0x04A};
inline constexpr RecordField<uint16_t> heading{0x04C};
inline constexpr RecordField<uint16_t> flags_8a{0x08A};
inline constexpr RecordField<uint16_t> flags_8c{0x08C};
inline constexpr RecordField<uint8_t> byte_8e{0x08E};
inline constexpr RecordField<uint8_t> byte_8f{0x08F};
} // namespace ps

inline constexpr RecordField<uint8_t> camera_viewport{0x23D};  // of a CameraRecord

inline vaddr current(uint8_t* rdram) { return read_u32(rdram, behaviour_frame::current_character); }
inline uint32_t slot(uint8_t* rdram) { return read_u8(rdram, behaviour_frame::current_character_slot); }
inline uint32_t word(uint8_t* rdram) { return read_u32(rdram, behaviour_frame::current_command_word); }
inline void set_word(uint8_t* rdram, uint32_t w) { write_u32(rdram, behaviour_frame::current_command_word, w); }
inline vaddr player_state_of(uint8_t* rdram, vaddr c) { return load(rdram, c, cr::player_state); }
// Operand byte i of the move instruction being run.
inline uint8_t op(uint8_t* rdram, uint32_t i) { return read_u8(rdram, behaviour_frame::move_operand + i); }
inline void set_op(uint8_t* rdram, uint32_t i, uint8_t v) { write_u8(rdram, behaviour_frame::move_operand + i, v); }
// The 16-bit value of two operand bytes, `high` the more significant.
inline uint16_t op_pair(uint8_t* rdram, uint32_t high, uint32_t low) {
    return static_cast<uint16_t>(op(rdram, high) << 8 | op(rdram, low));
}
// A character's own PlayerState, or 0 when it has none in memory.
inline vaddr own_player_state(uint8_t* rdram, vaddr c) {
    const vaddr ps = load(rdram, c, cr::player_state);
    return in_ram(ps, player_state::size) ? ps : 0;
}
inline bool multiplayer(uint8_t* rdram) { return read_u8(rdram, behaviour_frame::multiplayer_flag) != 0; }

inline constexpr vaddr char_matrices_fixed = 0x800C3E90;
inline constexpr vaddr current_camera = 0x800BE9E8;   // word: index of the current camera
inline constexpr vaddr room_placements = 0x800D20FC;   // word: RoomPlacement records, 48 bytes each
inline constexpr vaddr placement_routes = 0x800D2104;  // word: route record per placement
inline constexpr vaddr placement_dead = 0x800D210C;    // word: a dead-marker byte per placement
inline constexpr uint8_t all_views_hidden = 0x0F;

// The record of slot s + 1 stored in a "slot + 1" byte, or 0 for none or a
// value past the records.
inline vaddr record_of_slot_plus_one(uint8_t byte) {
    return byte == 0 || byte > character_data::slot_count ? 0 : character_of_slot(byte - 1u);
}

// The record of a link byte (slot + 100), or 0 for none or past the records.
inline vaddr record_of_link(uint8_t link) {
    const uint32_t s = link - 100u;
    return link != 0 && s < character_data::slot_count ? character_of_slot(s) : 0;
}

// The current camera's record, the one every shake of the game is given.
inline vaddr current_camera_record(uint8_t* rdram) {
    return read_u32(rdram, camera_records) + camera_record::size * read_u32(rdram, current_camera);
}

// A character drawn this frame in at least one view.
inline bool drawn(uint8_t* rdram, vaddr c) {
    return load(rdram, c, cr::joints) != 0 && (load(rdram, c, cr::idle_bits) & all_views_hidden) != all_views_hidden;
}

// A local point transformed by a float matrix (mtx_xform_point).
Vec3 xform(uint8_t* rdram, recomp_context* ctx, vaddr matrix, const Vec3& local);
// A local point at joint j of c (joint_point_to_world, one point).
Vec3 joint_point(uint8_t* rdram, recomp_context* ctx, vaddr c, uint32_t joint, vaddr offset);
// A joint's matrix as floats: converted into `scratch` (64 bytes) while the
// joint matrices are in fixed-point form.
vaddr joint_float_matrix(uint8_t* rdram, recomp_context* ctx, vaddr c, uint32_t joint, vaddr scratch);
// (cos, sin) halves of a yaw, a length and a pitch (vec_from_yaw16_pitch).
Vec3 yaw_vector(uint8_t* rdram, recomp_context* ctx, uint32_t yaw, float length, float pitch);
float atan2_positive(uint8_t* rdram, recomp_context* ctx, float y, float x);
uint16_t yaw_from_delta(uint8_t* rdram, recomp_context* ctx, float a, float b);
// char_set_animation(c, anim, speed, blend, start, 0.0, 0).
void set_animation(uint8_t* rdram, recomp_context* ctx, vaddr c, uint32_t anim, float speed, float blend,
                   float start = 0.0f);

// A sprite that follows a joint, as the glow and muzzle cues start it: the
// size pair drawn first (scale x rand_unit + add, in order), W = the offset
// at the joint, then r1, r2 and u drawn for its count, value and size.
// `locals` is glow_locals bytes of the caller's frame; W stays at locals + 0x20.
struct GlowSprite {
    uint32_t joint;
    vaddr offset_data, vector_data;
    float pair_scale[2], pair_add[2];
    uint32_t count_mod, count_add, value_mod, value_add;
    float size_scale, size_add;
    uint32_t last_word;
    bool point_list;  // W through joint_points_to_world (a list of one)
};
inline constexpr uint32_t glow_world = 0x20;
inline constexpr uint32_t glow_locals = 0x38;
void glow_sprite(uint8_t* rdram, recomp_context* ctx, vaddr c, const GlowSprite& g, vaddr locals);

// One light array per view (at most the record's four) and a light state
// for a new character: `lit` when the last array was made.
void give_lights(uint8_t* rdram, recomp_context* ctx, vaddr n);

// Room placements: the index of a placement id (-1 none), its record, the
// character made from it (char_init_from_placement) or 0, and the first
// point of a placement character's route.
int32_t placement_index(uint8_t* rdram, recomp_context* ctx, uint32_t id);
inline vaddr placement_record(uint8_t* rdram, int32_t i) {
    return read_u32(rdram, room_placements) + room_placement::size * static_cast<uint32_t>(i);
}
inline void revive_placement(uint8_t* rdram, int32_t i) {
    write_u8(rdram, read_u32(rdram, placement_dead) + static_cast<uint32_t>(i), 0);
}
vaddr character_from_placement(uint8_t* rdram, recomp_context* ctx, int32_t i);
inline vaddr route_point0(uint8_t* rdram, vaddr n) {
    return read_u32(rdram, read_u32(rdram, placement_routes) + 4 * load(rdram, n, cr::placement)) + 8;
}
// Entry k of a character's route (0 its base, p + 1 route point p), or 0
// while its placement has no route in memory.
inline vaddr route_entry(uint8_t* rdram, vaddr c, uint32_t k) {
    const vaddr route = read_u32(rdram, read_u32(rdram, placement_routes) + 4 * load(rdram, c, cr::placement));
    return in_ram(route + 8 * k, 8) ? route + 8 * k : 0;
}
// A route entry's position (y left 0: routes are walked on the ground).
inline Vec3 route_position(uint8_t* rdram, vaddr entry) {
    return {static_cast<float>(static_cast<int16_t>(read_u16(rdram, entry))), 0.0f,
            static_cast<float>(static_cast<int16_t>(read_u16(rdram, entry + 4)))};
}

// Entries of a character's route, or 0 while its placement has none in memory.
uint8_t route_count(uint8_t* rdram, vaddr c);
// Usable points of a character's route: its end when set, else count - 1.
uint32_t route_points(uint8_t* rdram, vaddr c);

// The move script of the current character: jump(n) passes n instructions
// or continues after marker n; switch_move goes on with the move of a key
// (move_key unchanged); start_move_now gives another character the move of
// a key at once, with it current for the lookup.
void jump(uint8_t* rdram, recomp_context* ctx, uint8_t n);
void switch_move(uint8_t* rdram, recomp_context* ctx, uint8_t key);
void start_move_now(uint8_t* rdram, recomp_context* ctx, vaddr other, uint8_t key);
// Another character made current for the life of the scope.
class AsCurrent {
public:
    AsCurrent(uint8_t* rdram, vaddr other);
    ~AsCurrent();
    AsCurrent(const AsCurrent&) = delete;
    AsCurrent& operator=(const AsCurrent&) = delete;

private:
    uint8_t* rdram_;
    vaddr saved_;
    uint8_t saved_slot_;
};

// The record of the current character's target (read unchecked: scripts
// choose a target first) and the slot of a character id, or -1.
inline vaddr target_record(uint8_t* rdram, vaddr c) { return character_of_slot(load(rdram, c, cr::target_slot)); }
int32_t slot_by_id(uint8_t* rdram, recomp_context* ctx, uint8_t id);
float distance_xz(uint8_t* rdram, recomp_context* ctx, vaddr a, vaddr b);
float distance(uint8_t* rdram, recomp_context* ctx, vaddr a, vaddr b);

// Forwarding rows.
namespace fwd {
enum class From : uint8_t {
    value, character, slot, word, variant, char_byte, data_byte, data_float, camera,
    operand,         // move operand byte `value`
    operand_signed,  // the same, sign-extended
    operand_pair,    // operand bytes `value` and `value` + 1, big-endian
};
struct Arg {
    From from;
    uint32_t value;
};
inline constexpr Arg c{From::character, 0};
inline constexpr Arg s{From::slot, 0};
inline constexpr Arg w{From::word, 0};
inline constexpr Arg camera{From::camera, 0};
constexpr Arg n(uint32_t v) { return {From::value, v}; }
constexpr Arg fl(float v) { return {From::value, std::bit_cast<uint32_t>(v)}; }
constexpr Arg variant(uint32_t base) { return {From::variant, base}; }  // (kind - base) & 0xFF
constexpr Arg char_byte(uint32_t offset) { return {From::char_byte, offset}; }
constexpr Arg data_byte(vaddr a) { return {From::data_byte, a}; }
constexpr Arg data_float(vaddr a) { return {From::data_float, a}; }
constexpr Arg opb(uint32_t i) { return {From::operand, i}; }
constexpr Arg opsb(uint32_t i) { return {From::operand_signed, i}; }
constexpr Arg oppair(uint32_t i) { return {From::operand_pair, i}; }

inline constexpr size_t max_args = 9;
struct Call {
    vaddr callee;
    uint8_t count;
    Arg args[max_args];
};
template <typename... Args>
constexpr Call call(vaddr callee, Args... args) {
    static_assert(sizeof...(Args) <= max_args);
    return {callee, static_cast<uint8_t>(sizeof...(Args)), {args...}};
}

// Runs the calls in order; variant words count from the event kind.
void run(uint8_t* rdram, recomp_context* ctx, std::span<const Call> calls, uint8_t kind);
} // namespace fwd

} // namespace game::handler_kit

// A handler that is a list of forwarding calls; rows (name, address, calls...).
// An animation-event handler is handed the event kind in a0; a move
// operation is handed nothing.
#define GAME_FORWARDER_DEFINE(name, address, ...)                                          \
    RECOMP_FUNC void name(uint8_t* rdram, recomp_context* ctx) {                            \
        using namespace ::game::handler_kit::fwd;                                           \
        static constexpr Call calls[] = {__VA_ARGS__};                                      \
        run(rdram, ctx, calls, static_cast<uint8_t>(ctx->r4));                              \
    }
#define GAME_MOVE_FORWARDER_DEFINE(name, address, ...)                                     \
    RECOMP_FUNC void name(uint8_t* rdram, recomp_context* ctx) {                            \
        using namespace ::game::handler_kit::fwd;                                           \
        static constexpr Call calls[] = {__VA_ARGS__};                                      \
        run(rdram, ctx, calls, 0);                                                          \
    }
#define GAME_FORWARDER_ROW(name, address, ...) GAME_FUNC(name, address, 0),

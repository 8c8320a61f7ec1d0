/*
 * Spawns bursts of particles whose sprite and scale come from one random position in two parallel
 * lists. The bursts start from the shared template of fill_constants on the console stack, redraw
 * its random fields for each particle and pass it to a spawner. particle_burst_dir finds the lists
 * in its record and may pick an entry again, particle_burst_sprite_list takes them as arguments
 * and uses an entry at most once, and surface_particle_spray aims around a surface cone. Empty
 * lists, and lists outside console memory, are logged and refused before anything is spawned.
 */
#include "game/attach_effects/burst_kit.h"
#include "game/attach_effects/bursts.h"
#include "game/attach_effects/external_routines.h"
#include "game/attach_effects/piece_bursts.h"
#include "game/behaviours/common/random.h"
#include "game/debris_effects/console_blocks.h"
#include "game/effects/break_pieces.h"
#include "game/effects/particles.h"
#include "game/frame.h"
#include "game/hud/refusal_log.h"
#include "game/kernel/heap.h"
#include "game/kernel/standard_library.h"

namespace game {

namespace {

namespace ptl = particle_template;
namespace pr = particle_ranges;
namespace pf = particle_flags;

// ParticleSpriteBurst, read by particle_burst_dir.
namespace psb {
inline constexpr uint32_t count_min = 0x00, count_range = 0x04, origin = 0x08, speed_min = 0x14, speed_range = 0x18;
inline constexpr uint32_t gravity_min = 0x1C, gravity_range = 0x20, life_min = 0x24, life_range = 0x26;
inline constexpr uint32_t size_min = 0x28, size_range = 0x2C;
inline constexpr RecordField<float> spin{0x30}, floor_chance{0x38}, radius_factor{0x44}, start_offset{0x54};
inline constexpr uint32_t rebound_min = 0x3C, rebound_range = 0x40;
// ids and scales are addresses of two lists of n words, where entry i of one belongs to entry i of
// the other. payload is an address too, with its length in payload_size.
inline constexpr RecordField<uint32_t> collision{0x34}, ids{0x48}, scales{0x4C}, n{0x50}, payload{0x60};
inline constexpr RecordField<uint8_t> lit{0x58}, landing{0x59};
inline constexpr RecordField<int32_t> payload_size{0x5C};
} // namespace psb

// SurfaceParticleSpray.
namespace sps {
inline constexpr uint32_t count_min = 0x00, count_range = 0x04, origin = 0x08, source = 0x14;
inline constexpr uint32_t speed_min = 0x38, speed_range = 0x3C, gravity_min = 0x40, gravity_range = 0x44;
inline constexpr uint32_t life_min = 0x48, life_range = 0x4A, size_min = 0x4C, size_range = 0x50;
inline constexpr RecordField<float> spin{0x54};
} // namespace sps

// The flags a burst starts from. particle_burst_dir may add pf::lit and particle_burst_sprite_list
// may add pf::ages, large_flag and list_option_flag, while the spray uses its word as it stands.
constexpr uint32_t dir_flags = 0x121E9, list_flags = 0x13968, spray_flags = 0x29E8, large_flag = 0x4000,
                   list_option_flag = 0x100000;
constexpr uint8_t plain_motion = 8, floor_motion = 13, transform = 2;
constexpr uint32_t lights = 3, light_word = 255;

RefusalLog empty_list_log("particle burst with no sprites to pick from: nothing is made");
RefusalLog list_outside_log("particle burst whose sprite list lies outside console memory: nothing is made");

// Both lists of n words lie in console memory.
bool lists_in_ram(vaddr ids, vaddr scales, uint32_t n) {
    // The limit on n has to be tested first, because 4 * n can wrap in 32 bits: n = 0x40000001
    // would come out as 4 bytes and pass for a tiny list.
    if (n <= 0x00800000 / 4 && in_ram(ids, 4 * n) && in_ram(scales, 4 * n)) return true;
    list_outside_log.report();
    return false;
}

// The fields every particle of the three bursts shares.
void fill_constants(uint8_t* rdram, vaddr t, uint32_t flags) {
    // Zeroing wipes the whole template, so a burst must call this before it stores fields of its
    // own. Fields that neither this nor the burst sets stay 0.
    zero_words(rdram, t, ptl::size / 4);
    store(rdram, t, ptl::radius, 1.0f);
    store(rdram, t, ptl::rebound, 1.0f);
    write_vec3(rdram, t + ptl::scale, {1.0f, 1.0f, 1.0f});
    store(rdram, t, ptl::flags, flags);
    store(rdram, t, ptl::alpha, 255);
    store(rdram, t, ptl::motion, plain_motion);
    store(rdram, t, ptl::matrix, transform);
    store(rdram, t, ptl::fade_start, 12);
    store(rdram, t, ptl::fade_factor, 21);
}

// Draws the first and third components only; the middle one keeps the zero from fill_constants.
void spins(uint8_t* rdram, recomp_context* ctx, vaddr t, float j) {
    write_f32(rdram, t + ptl::spin, burst_kit::jitter(rdram, ctx, j));
    write_f32(rdram, t + ptl::spin + 8, burst_kit::jitter(rdram, ctx, j));
}

// origin + dir_from_angles(yaw, pitch, offset) into the template's position.
void place(uint8_t* rdram, recomp_context* ctx, vaddr t, const Vec3& origin, int32_t yaw, int32_t pitch, float offset,
           vaddr scratch) {
    // direction writes its vector to console memory instead of returning it, so the caller has to
    // supply 12 bytes of scratch space there.
    burst_kit::direction(rdram, ctx, yaw, pitch, offset, scratch);
    const Vec3 o = read_vec3(rdram, scratch);
    write_vec3(rdram, t + ptl::position, {origin.x + o.x, origin.y + o.y, origin.z + o.z});
}

// The payload goes only into particles that were made, and only as much of it
// as the particle was given room for.
void copy_payload(uint8_t* rdram, recomp_context* ctx, vaddr particle, vaddr payload, int32_t size) {
    // The size is signed here, so a word of 0x80000000 or more counts as negative and copies
    // nothing.
    if (particle == 0 || payload == 0 || size <= 0) return;
    fn::memcpy(rdram, ctx, into(particle + particle::payload), ptr(payload), static_cast<uint32_t>(size));
}

// Keeps the low 16 bits as a signed number, so 0xFFF6 becomes -10.
int16_t s16_of(uint32_t v) { return static_cast<int16_t>(v); }

} // namespace

// r4 points at the burst record and r5 at a separate one for the angles; r6 and r7 give the tag
// and the group.
RECOMP_FUNC void particle_burst_dir(uint8_t* rdram, recomp_context* ctx) {
    const vaddr d = U32(ctx->r4), angles = U32(ctx->r5);
    const uint32_t tag = U32(ctx->r6) & 0xFF, group = U32(ctx->r7);
    const bool lit = (load(rdram, d, psb::lit) & 1) != 0;
    const uint32_t n = load(rdram, d, psb::n);
    StackFrame frame(rdram, ctx, ptl::size + 12);
    const vaddr t = frame.at(0), scratch = frame.at(ptl::size);
    fill_constants(rdram, t, dir_flags | (lit ? pf::lit : 0));
    store(rdram, t, ptl::draw_callback, -1);
    const uint32_t count = burst_kit::u32_draw(rdram, ctx, d, psb::count_min, psb::count_range);
    // A burst that draws a count of 0 ends quietly even without a list. Otherwise n must not be 0,
    // since the pick below takes a remainder by it.
    if (count != 0 && n == 0) return empty_list_log.report();
    if (count != 0 && !lists_in_ram(load(rdram, d, psb::ids), load(rdram, d, psb::scales), n)) return;
    const Vec3 origin = read_vec3(rdram, d + psb::origin);
    const vaddr ids = load(rdram, d, psb::ids), scales = load(rdram, d, psb::scales);
    const int32_t payload_size = load(rdram, d, psb::payload_size);
    for (uint32_t p = 0; p < count; p++) {
        // The angle record holds four 16-bit values: yaw minimum and range at 0 and 2, pitch
        // minimum and range at 4 and 6.
        const int32_t yaw = s16_of(burst_kit::s16_draw(rdram, ctx, angles, 0, 2));
        const int32_t pitch = s16_of(burst_kit::s16_draw(rdram, ctx, angles, 4, 6));
        // A chance of 0 is never met, and one of 0.25 is met by about one particle in four.
        const bool floor_hit = draw_unit(rdram, ctx) < load(rdram, d, psb::floor_chance);
        // The template carries over from one particle to the next, so motion and landing are
        // written on both outcomes; otherwise a floor particle would pass its settings on to the
        // next one.
        store(rdram, t, ptl::motion, floor_hit ? floor_motion : plain_motion);
        store(rdram, t, ptl::landing, floor_hit ? load(rdram, d, psb::landing) : uint8_t{0});
        store(rdram, t, ptl::rebound, burst_kit::float_draw(rdram, ctx, d, psb::rebound_min, psb::rebound_range));
        burst_kit::rotations(rdram, ctx, t + ptl::angles);
        const float speed = burst_kit::float_draw(rdram, ctx, d, psb::speed_min, psb::speed_range);
        burst_kit::direction(rdram, ctx, yaw, pitch, speed, t + ptl::velocity);
        spins(rdram, ctx, t, load(rdram, d, psb::spin));
        store(rdram, t, ptl::gravity, burst_kit::float_draw(rdram, ctx, d, psb::gravity_min, psb::gravity_range));
        store(rdram, t, ptl::life, s16_of(burst_kit::s16_draw(rdram, ctx, d, psb::life_min, psb::life_range)));
        // The angles that gave the velocity also give the offset, so the particle starts
        // start_offset away from the origin along its line of flight.
        place(rdram, ctx, t, origin, yaw, pitch, load(rdram, d, psb::start_offset), scratch);
        // One index serves both lists, which keeps a sprite with its own scale. Nothing records
        // the pick, so the same entry can come up again.
        const uint32_t i = draw_u32(rdram, ctx) % n;
        store(rdram, t, ptl::sprite, static_cast<uint16_t>(read_u32(rdram, ids + 4 * i)));
        // The list's scale multiplies the drawn size: a scale of 1.5 and a draw of 10 give 15 for
        // both width and height.
        const float size =
            read_f32(rdram, scales + 4 * i) * burst_kit::float_draw(rdram, ctx, d, psb::size_min, psb::size_range);
        store(rdram, t, ptl::width, size);
        store(rdram, t, ptl::height, size);
        store(rdram, t, ptl::radius, load(rdram, d, psb::radius_factor) * size);
        const vaddr made = U32(fn::particle_spawn(rdram, ctx, ptr(t), lit ? lights : 0u, light_word,
                                                  ptr(load(rdram, d, psb::collision)), static_cast<uint32_t>(payload_size),
                                                  tag, group));
        copy_payload(rdram, ctx, made, load(rdram, d, psb::payload), payload_size);
    }
}

// The first four arguments come in r4 to r7 and the rest as words numbered from 4. The record in
// r4 supplies the ranges, while lists, payload and options are arguments.
RECOMP_FUNC void particle_burst_sprite_list(uint8_t* rdram, recomp_context* ctx) {
    const vaddr d = U32(ctx->r4), ids = U32(ctx->r5), scales = U32(ctx->r6);
    const int32_t n = static_cast<int32_t>(U32(ctx->r7));
    const vaddr payload = arg_word(rdram, ctx, 4);
    const uint32_t payload_size = arg_word(rdram, ctx, 5);
    const uint8_t variant = static_cast<uint8_t>(arg_word(rdram, ctx, 6));
    const bool countdown = (arg_word(rdram, ctx, 7) & 0xFF) != 0;
    const int8_t draw_handler = static_cast<int8_t>(arg_word(rdram, ctx, 8));
    const uint32_t collision = arg_word(rdram, ctx, 9);
    const float start_offset = arg_float(rdram, ctx, 10);
    const bool large = (arg_word(rdram, ctx, 11) & 0xFF) != 0, option = (arg_word(rdram, ctx, 12) & 0xFF) != 0;
    const uint32_t tag = arg_word(rdram, ctx, 13) & 0xFF, group = arg_word(rdram, ctx, 14);
    // One used-mark per list entry; without entries there is nothing to pick.
    // While the heap runs low the marks are refused and nothing is spawned.
    // They are a one-frame block, given back by the burst itself.
    if (n <= 0) return empty_list_log.report();
    if (!lists_in_ram(ids, scales, static_cast<uint32_t>(n))) return;
    const vaddr marks = heap::alloc(rdram, ctx,
                                    {static_cast<uint32_t>(n), heap::Owner::one_frame, heap::Align::mode2,
                                     heap::Direction::lowest, heap::Policy::refuse_when_low});
    if (marks == 0) return;
    // A mark that is not 0 means used, so the block has to be cleared before the first pick.
    fn::bzero(rdram, ctx, into(marks), n);
    {
        // The inner block ends the stack frame's lifetime before the marks are given back.
        StackFrame frame(rdram, ctx, ptl::size + 12);
        const vaddr t = frame.at(0), scratch = frame.at(ptl::size);
        fill_constants(rdram, t,
                       list_flags | (countdown ? pf::ages : 0) | (large ? large_flag : 0) |
                           (option ? list_option_flag : 0));
        // Replaces the 1 from fill_constants; unlike in particle_burst_dir, one rebound serves the
        // whole burst.
        store(rdram, t, ptl::rebound, read_f32(rdram, piece_burst_data::sprite_list_rebound));
        store(rdram, t, ptl::variant, variant);
        store(rdram, t, ptl::draw_callback, draw_handler);
        uint32_t count = burst_kit::u32_draw(rdram, ctx, d, 0x00, 0x04);
        // No more particles than list entries, since an entry is used once. This also keeps
        // remaining above 0 at each pick, where it is the divisor.
        if (count > static_cast<uint32_t>(n)) count = static_cast<uint32_t>(n);
        const Vec3 origin = read_vec3(rdram, d + pr::position);
        uint32_t remaining = static_cast<uint32_t>(n);
        for (uint32_t p = 0; p < count; p++) {
            const int32_t yaw = s16_of(burst_kit::s16_draw(rdram, ctx, d, 0x14, 0x16));
            const int32_t pitch = s16_of(burst_kit::s16_draw(rdram, ctx, d, 0x18, 0x1A));
            const float speed = burst_kit::float_draw(rdram, ctx, d, 0x1C, 0x20);
            burst_kit::direction(rdram, ctx, yaw, pitch, speed, t + ptl::velocity);
            place(rdram, ctx, t, origin, yaw, pitch, start_offset, scratch);
            burst_kit::rotations(rdram, ctx, t + ptl::angles);
            spins(rdram, ctx, t, load(rdram, d, pr::spin));
            store(rdram, t, ptl::gravity, burst_kit::float_draw(rdram, ctx, d, 0x24, 0x28));
            store(rdram, t, ptl::life, s16_of(burst_kit::s16_draw(rdram, ctx, d, 0x2C, 0x2E)));
            // The k-th entry, in index order, not used yet in this burst.
            uint32_t k = draw_u32(rdram, ctx) % remaining, i = 0;
            // remaining equals the number of clear marks, so k is below that number and the scan
            // stops inside the list. With marks 0, 1, 0, 0, 1 and k = 1, it counts past index 0,
            // skips the used index 1 and stops at 2.
            for (;; i++) {
                if (read_u8(rdram, marks + i) != 0) continue;
                if (k == 0) break;
                k--;
            }
            store(rdram, t, ptl::sprite, static_cast<uint16_t>(read_u32(rdram, ids + 4 * i)));
            const float size = read_f32(rdram, scales + 4 * i) * burst_kit::float_draw(rdram, ctx, d, 0x30, 0x34);
            store(rdram, t, ptl::width, size);
            store(rdram, t, ptl::height, size);
            // The mark and the count must change together, or the scan for a later particle could
            // run past the end of the marks.
            write_u8(rdram, marks + i, 1);
            remaining--;
            const bool floor_hit = draw_unit(rdram, ctx) < load(rdram, d, pr::floor_chance);
            const uint32_t flags = load(rdram, t, ptl::flags);
            // The flags stay in the template between particles, so the floor bit has to be cleared
            // as well as set.
            store(rdram, t, ptl::flags, floor_hit ? flags | pf::floor : flags & ~pf::floor);
            store(rdram, t, ptl::motion, floor_hit ? floor_motion : plain_motion);
            store(rdram, t, ptl::landing, floor_hit ? load(rdram, d, pr::landing) : uint8_t{0});
            const vaddr made = U32(fn::particle_spawn(rdram, ctx, ptr(t), lights, light_word, ptr(collision), payload_size, tag,
                                                      group));
            copy_payload(rdram, ctx, made, payload, static_cast<int32_t>(payload_size));
        }
    }
    // Nothing returns between the allocation and this point, so the marks are given back on every
    // path that got them. An early exit added above would have to free them too.
    fn::heap_free(rdram, ctx, into(marks));
}

// r4 to r6 point at the record and the two lists, and r7 holds n. Motion and landing stay as
// fill_constants left them, with no floor draw.
RECOMP_FUNC void surface_particle_spray(uint8_t* rdram, recomp_context* ctx) {
    const vaddr d = U32(ctx->r4), ids = U32(ctx->r5), scales = U32(ctx->r6);
    const uint32_t n = U32(ctx->r7), tag = arg_word(rdram, ctx, 4) & 0xFF, group = arg_word(rdram, ctx, 5);
    burst_kit::SurfaceCone cone;
    // Without a cone nothing is spawned, and the lists are not looked at.
    if (!burst_kit::surface_cone(rdram, ctx, d + sps::source, cone)) return;
    StackFrame frame(rdram, ctx, ptl::size);
    const vaddr t = frame.at(0);
    fill_constants(rdram, t, spray_flags);
    // Written once, because the particles of a spray all start at the same point and differ in
    // velocity, not in position.
    write_vec3(rdram, t + ptl::position, read_vec3(rdram, d + sps::origin));
    const uint32_t count = burst_kit::u32_draw(rdram, ctx, d, sps::count_min, sps::count_range);
    if (count != 0 && n == 0) return empty_list_log.report();
    if (count != 0 && !lists_in_ram(ids, scales, n)) return;
    for (uint32_t p = 0; p < count; p++) {
        const float speed = burst_kit::float_draw(rdram, ctx, d, sps::speed_min, sps::speed_range);
        // The speed goes straight into the call, so this is already the final velocity.
        write_vec3(rdram, t + ptl::velocity, burst_kit::surface_cone_direction(rdram, ctx, cone, speed));
        burst_kit::rotations(rdram, ctx, t + ptl::angles);
        const uint32_t i = draw_u32(rdram, ctx) % n;
        store(rdram, t, ptl::sprite, static_cast<uint16_t>(read_u32(rdram, ids + 4 * i)));
        const float size = read_f32(rdram, scales + 4 * i) * burst_kit::float_draw(rdram, ctx, d, sps::size_min,
                                                                                      sps::size_range);
        store(rdram, t, ptl::width, size);
        store(rdram, t, ptl::height, size);
        spins(rdram, ctx, t, load(rdram, d, sps::spin));
        store(rdram, t, ptl::gravity, burst_kit::float_draw(rdram, ctx, d, sps::gravity_min, sps::gravity_range));
        store(rdram, t, ptl::life, s16_of(burst_kit::s16_draw(rdram, ctx, d, sps::life_min, sps::life_range)));
        // This spawner is given no payload size, and its result is not used, so no payload is
        // copied here.
        fn::particle_spawn_simple(rdram, ctx, ptr(t), lights, light_word, 0u, tag, group);
    }
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(particle_burst_dir, 0x15150400, 1036),
    GAME_FUNC(particle_burst_sprite_list, 0x1515080C, 1296),
    GAME_FUNC(surface_particle_spray, 0x15151D6C, 1060),
};
} // namespace

extern const FunctionTable sprite_list_burst_functions = functions;

} // namespace game

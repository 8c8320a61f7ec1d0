// Floor and ceiling queries. One search rule serves both directions: a
// floor search looks down from the point to a lower limit and keeps the
// highest surface, a ceiling search looks up to an upper limit and keeps
// the lowest. The walkers of the collision layer fill its hit list; the
// searches pick from it, copy the triangle into the caller's record and
// combine two searches run on copies of the record.
#include "game/hud/floor_contact.h"

#include "game/behaviours/common/entities.h"
#include "game/characters/character_record.h"
#include "game/frame.h"
#include "game/gfx/dbobj.h"
#include "game/gfx/matrix.h"
#include "game/kit.h"
#include "game/collision/dynamic_meshes.h"
#include "game/collision/world.h"
#include "game/collision/box_triangle.h"
#include "game/collision/char_meshes.h"
#include "game/collision/height_queries.h"
#include "game/collision/point_queries.h"
#include "game/gfx/dynamic_gather.h"

namespace game {

namespace {

namespace fc = floor_contact;
using namespace floor_data;

// Collision sets the queries select.
constexpr uint32_t world_set = 0;
constexpr uint32_t objects_set = 2;
constexpr uint32_t characters_set = 3;
// best_hit reads no further than this many entries, even if a walker reports more.
constexpr uint32_t max_hits = 40;
constexpr uint32_t triangle_record_size = 12;

// Holds the comparisons that differ between floors and ceilings, so that one search body serves
// both. Heights grow upwards in all of them.
struct Direction {
    bool floor;

    // The point lies beyond the limit: nothing to search.
    bool outside(float y, float limit) const { return floor ? y < limit : limit < y; }
    // A surface at h can be reached from a point at y.
    bool reaches(float h, float y) const { return floor ? h <= y : y <= h; }
    // a is strictly better than b (higher floor, lower ceiling).
    bool beats(float a, float b) const { return floor ? b < a : a < b; }
    // The limit itself counts as within, just as reaches accepts a surface exactly at the point's
    // height.
    bool within(float h, float limit) const { return floor ? limit <= h : h <= limit; }
};
constexpr Direction floors{true};
constexpr Direction ceilings{false};

void clear_flags(uint8_t* rdram, vaddr contact, uint8_t bits) {
    store(rdram, contact, fc::flags, load(rdram, contact, fc::flags) & ~bits);
}
void set_flags(uint8_t* rdram, vaddr contact, uint8_t bits) {
    store(rdram, contact, fc::flags, load(rdram, contact, fc::flags) | bits);
}
// A new surface's flags: solid says what this surface is, never what an
// earlier answer in the same record was.
void set_hit_flags(uint8_t* rdram, vaddr contact, uint8_t bits) {
    store(rdram, contact, fc::flags, (load(rdram, contact, fc::flags) & ~fc::solid) | bits);
}

// The best of the n hits of the hit list for a point at y, starting from
// height; an equal later hit never replaces an earlier one. -1 for none.
int32_t best_hit(uint8_t* rdram, int32_t n, float y, Direction dir, float& height) {
    // For a floor search at y = 100 from a start height of -1000, hits at 50, 80, 120 and 80 give
    // index 1 and height 80: 120 lies above the point and the second 80 is not strictly better.
    int32_t best = -1;
    // A negative count from a walker is treated as no hits, and a large one is cut to the list's
    // capacity.
    const int32_t count = n < 0 ? 0 : n > S32(max_hits) ? S32(max_hits) : n;
    for (int32_t i = 0; i < count; i++) {
        // Hit heights are fixed point with 8 fraction bits: 2560 is 10.0.
        const float h = static_cast<float>(read_s32(rdram, floor_data::collision_hits + hit_size * U32(i))) * (1.0f / 256.0f);
        if (dir.reaches(h, y) && dir.beats(h, height)) {
            height = h;
            best = i;
        }
    }
    return best;
}

struct Hit {
    vaddr triangle;  // its 12-byte record: three vertex addresses
    uint32_t base;   // added to each vertex address
    uint32_t object; // DbObject index of moving-object hits
};
// The first word of an entry is the height that best_hit reads; the three words after it are taken
// here.
Hit hit_at(uint8_t* rdram, int32_t i) {
    const vaddr h = floor_data::collision_hits + hit_size * U32(i);
    return {read_u32(rdram, h + 4), read_u32(rdram, h + 8), read_u32(rdram, h + 12)};
}

void copy_triangle(uint8_t* rdram, vaddr contact, const Hit& hit) {
    for (uint32_t k = 0; k < 3; k++) {
        // The record holds vertex addresses without the base, so the base has to be added before
        // the coordinates are read. The values are copied, which lets a later cached test work
        // without the hit list.
        const vaddr v = read_u32(rdram, hit.triangle + 4 * k) + hit.base;
        for (uint32_t c = 0; c < 3; c++) store(rdram, contact, fc::triangle[3 * k + c], read_s16(rdram, v + 2 * c));
    }
}

// Entry of a triangle record in the active set's array.
uint32_t triangle_number(uint8_t* rdram, vaddr record) {
    // A record 36 bytes into the array is number 3. The result means something only while the set
    // that produced the hit is still the active one.
    return (record - read_u32(rdram, active_triangles)) / triangle_record_size;
}

int32_t trunc_coordinate(float v) { return trunc_w_s(v); }

void select_set(uint8_t* rdram, recomp_context* ctx, uint32_t set) {
    fn::col_select_set(rdram, ctx, set);
}

// A search over a tree of collision set 0 or 3.
struct TreeSearch {
    Direction dir;
    uint32_t set;
    vaddr walker;
    vaddr start;
    uint8_t hit_flags;  // set on a hit; in_range is added when the height lies within
};

// Reads (point, limit, contact) from the registers, walks the tree of one set and writes the best
// surface into the record. The arguments are taken into locals first, because the calls below use
// the same context.
int32_t search_tree(uint8_t* rdram, recomp_context* ctx, const TreeSearch& s) {
    const vaddr point = U32(ctx->r4);
    const float limit = bits_float(ctx->r5);
    const vaddr contact = U32(ctx->r6);
    const Vec3 p = read_vec3(rdram, point);
    // With the point already past the limit no surface can qualify, so the walk is saved. Only
    // in_range is cleared; height and triangle keep their old values.
    if (s.dir.outside(p.y, limit)) {
        clear_flags(rdram, contact, fc::in_range);
        return 0;
    }
    // The start height is the value to beat, so a surface that is not strictly better than it
    // counts as a miss.
    float height = read_f32(rdram, s.start);
    // Stored before the walk so that a miss leaves the start height in the record.
    // SearchFrame::keep compares heights even when both searches miss, and an older answer's
    // height would mislead it.
    store(rdram, contact, fc::height, height);
    select_set(rdram, ctx, s.set);
    const bool world = s.set == world_set;
    // World floor searches also leave their point and limit in four floats here; ceiling and
    // character searches do not touch them.
    if (world && s.dir.floor) {
        write_vec3(rdram, last_floor_query, p);
        write_f32(rdram, last_floor_query + 12, limit);
    }
    // The walker takes whole x and z coordinates, cut towards zero: 10.9 becomes 10 and -10.9
    // becomes -10. The height comparison afterwards still uses the exact y.
    const int32_t n = S32(call_address(rdram, ctx, s.walker, trunc_coordinate(p.x), trunc_coordinate(p.z)));
    const int32_t best = best_hit(rdram, n, p.y, s.dir, height);
    if (best < 0) {
        clear_flags(rdram, contact, fc::in_range);
        return 0;
    }
    store(rdram, contact, fc::height, height);
    const Hit hit = hit_at(rdram, best);
    copy_triangle(rdram, contact, hit);
    uint32_t surface = 0;
    if (world) {
        const vaddr table = read_u32(rdram, world_surfaces);
        // The world's surface words run parallel to its triangle array, one word per triangle.
        // Without a table, or for a character mesh, the surface word is 0.
        if (table != 0) surface = read_u32(rdram, table + 4 * triangle_number(rdram, hit.triangle));
    }
    store(rdram, contact, fc::surface, surface);
    store(rdram, contact, fc::source, world ? fc::world : fc::character_mesh);
    store(rdram, contact, fc::object, 0u);
    // A surface beyond the limit is still written to the record and only the result becomes 0, so
    // the height of a near miss is there for keep to compare.
    const bool found = s.dir.within(height, limit);
    set_hit_flags(rdram, contact, s.hit_flags | (found ? fc::in_range : 0));
    return found ? 1 : 0;
}

// A test over the moving objects of a gather list.
struct ObjectTest {
    Direction dir;
    vaddr list;
    vaddr start;
    uint8_t source;
};

// Reads (point, limit, count address, contact), refreshes the meshes of the gathered objects and
// searches them. It selects no set itself: in the searches here, floor_gather_dynamic has selected
// the objects set and filled the list beforehand.
int32_t test_objects(uint8_t* rdram, recomp_context* ctx, const ObjectTest& t) {
    const vaddr point = U32(ctx->r4);
    const float limit = bits_float(ctx->r5);
    // The third argument is the address of the count, not the count: the gather wrote it into the
    // caller's frame.
    const int32_t count = read_s32(rdram, U32(ctx->r6));
    const vaddr contact = U32(ctx->r7);
    const Vec3 p = read_vec3(rdram, point);
    float height = read_f32(rdram, t.start);
    store(rdram, contact, fc::height, height);
    // Has to come before the query, which would otherwise run on meshes not yet updated for this
    // list.
    fn::col_update_dynamic_meshes(rdram, ctx, count, ptr(t.list), 0u);
    const int32_t n = S32(fn::col_query_dynamic_list(rdram, ctx, trunc_coordinate(p.x), trunc_coordinate(p.z), count,
                                                     ptr(t.list)));
    const int32_t best = best_hit(rdram, n, p.y, t.dir, height);
    if (best < 0) {
        clear_flags(rdram, contact, fc::in_range);
        return 0;
    }
    store(rdram, contact, fc::height, height);
    const Hit hit = hit_at(rdram, best);
    copy_triangle(rdram, contact, hit);
    const vaddr object = dbobj_at(rdram, hit.object);
    store(rdram, contact, fc::object, object);
    const vaddr table = read_u32(rdram, object + object_surface_table);
    // Triangle numbers run through the whole set, while an object's surface table starts at its
    // own first triangle. Triangle 130 of an object whose first is 120 uses entry 10, at byte 40
    // of the table.
    const uint32_t entry = triangle_number(rdram, hit.triangle) - read_u16(rdram, object + object_first_triangle);
    // An object without a table has one surface word for all its triangles.
    store(rdram, contact, fc::surface,
          table != 0 ? read_u32(rdram, table + 4 * entry) : read_u32(rdram, object + object_surface));
    // For a moving object solid depends on the top bit of this byte, unlike the world, whose
    // triangles are always marked solid.
    const uint8_t solid = (read_u8(rdram, object + object_solid) & 0x80) != 0 ? fc::solid : 0;
    set_hit_flags(rdram, contact, fc::in_range | fc::has_triangle | solid);
    store(rdram, contact, fc::source, t.source);
    return t.dir.within(height, limit) ? 1 : 0;
}

// Two searches on copies of the record (and two gather counts), in a console
// frame the callees write through.
class SearchFrame {
public:
    // Offsets in the 0x68-byte frame: two count words, then two record copies with 0x28 bytes of
    // room each. A larger record would need new offsets and a larger frame, or copy_a would run
    // into copy_b.
    static constexpr uint32_t count_a = 0x10, count_b = 0x14, copy_a = 0x18, copy_b = 0x40;

    // Both copies start from the caller's record, so the second search sees the original and not
    // the first one's answer, and fields a search leaves alone keep their old values.
    SearchFrame(uint8_t* rdram, recomp_context* ctx, vaddr contact) : frame_(rdram, ctx, 0x68) {
        uint8_t bytes[fc::size];
        read_bytes(rdram, contact, bytes, fc::size);
        write_bytes(rdram, a(), bytes, fc::size);
        write_bytes(rdram, b(), bytes, fc::size);
    }
    vaddr a() const { return frame_.at(copy_a); }
    vaddr b() const { return frame_.at(copy_b); }
    vaddr counts_a() const { return frame_.at(count_a); }
    vaddr counts_b() const { return frame_.at(count_b); }

    // Keeps the better copy (b on a tie, and when neither found the nearer
    // miss); neither found clears in_range.
    int32_t keep(uint8_t* rdram, vaddr contact, Direction dir, bool found_a, bool found_b) const {
        const float ha = load(rdram, a(), fc::height), hb = load(rdram, b(), fc::height);
        // A single success wins whatever the heights. Otherwise the heights decide: for floors, 80
        // against 60 keeps the 80, and 80 against 80 keeps b. The order of the two searches in
        // find_both therefore settles ties.
        const vaddr kept = found_a && !found_b ? a() : !found_a && found_b ? b() : dir.beats(ha, hb) ? a() : b();
        uint8_t bytes[fc::size];
        read_bytes(rdram, kept, bytes, fc::size);
        // The one place where the result reaches the caller's record; until then the searches have
        // written to the copies alone.
        write_bytes(rdram, contact, bytes, fc::size);
        if (found_a || found_b) return 1;
        clear_flags(rdram, contact, fc::in_range);
        return 0;
    }

private:
    // Owns the console stack space behind a() and b(), so those addresses are good only while this
    // object lives.
    StackFrame frame_;
};

// Two searches with the (point, exclude, limit, contact) arguments run on
// the copies; early_exit_clears_source is the moving-object search's own
// exit, which also forgets the source.
template <typename RunA, typename RunB>
int32_t find_both(uint8_t* rdram, recomp_context* ctx, Direction dir, bool early_exit_clears_source, bool gathers,
                  RunA run_a, RunB run_b) {
    const vaddr point = U32(ctx->r4);
    // The exclude word is 16 bits wide; whatever the caller left in the upper half is dropped.
    const uint32_t exclude = U32(ctx->r5) & 0xFFFF;
    const float limit = bits_float(ctx->r6);
    const vaddr contact = U32(ctx->r7);
    // Tested before the frame is built and the objects are gathered, so a hopeless query costs
    // neither.
    if (dir.outside(read_f32(rdram, point + 4), limit)) {
        if (early_exit_clears_source) {
            store(rdram, contact, fc::source, fc::none);
            store(rdram, contact, fc::object, 0u);
        }
        clear_flags(rdram, contact, fc::in_range);
        return 0;
    }
    const SearchFrame f(rdram, ctx, contact);
    // One gather fills both lists and both counts, so it has to run before either search. Searches
    // without gathers leave the two count words unused.
    if (gathers) fn::floor_gather_dynamic(rdram, ctx, ptr(point), exclude, into(f.counts_a()), into(f.counts_b()));
    // Both searches run even if the first succeeds, since the second may find a better surface.
    const bool a = run_a(f, point, exclude, limit) != 0;
    const bool b = run_b(f, point, exclude, limit) != 0;
    return f.keep(rdram, contact, dir, a, b);
}

// The cached triangle alone: 0 none or not over it, 1 over it but out of
// range, 2 found.
int32_t test_cached(uint8_t* rdram, recomp_context* ctx, Direction dir) {
    const vaddr point = U32(ctx->r4);
    const float limit = bits_float(ctx->r5);
    const vaddr contact = U32(ctx->r6);
    // Without a triangle in the record there is nothing to test, and the result 0 sends
    // find_cached to the full search.
    if ((load(rdram, contact, fc::flags) & fc::has_triangle) == 0) return 0;
    const Vec3 p = read_vec3(rdram, point);
    StackFrame frame(rdram, ctx, 0x20);
    // The height comes back through an address, so it needs a place in console memory rather than
    // a C++ local.
    const vaddr h_out = frame.at(0x18);
    if (fn::col_tri_height_at(rdram, ctx, p.x, p.z, nullptr, ptr(contact + fc::triangle), into(h_out)) == 0) {
        return 0;
    }
    const float h = read_f32(rdram, h_out);
    // The triangle covers the point's x and z, but its height lies past the limit or on the wrong
    // side of the point. The record stays as it was.
    if (!(dir.within(h, limit) && dir.reaches(h, p.y))) return 1;
    // Only the height and in_range are refreshed. Triangle, surface, source and object remain
    // those of the search that filled the record.
    store(rdram, contact, fc::height, h);
    set_flags(rdram, contact, fc::in_range);
    return 2;
}

// The cached test, else the full search with the caller's arguments.
// with_exclude: the arguments are (point, exclude, limit, contact).
// The cached triangle first: 1 or 0 when it settles the query, else what
// the full search gives.
template <typename Search>
int32_t find_cached(uint8_t* rdram, recomp_context* ctx, Direction dir, vaddr point, float limit, vaddr contact,
                    Search&& search) {
    const int32_t cached =
        S32(dir.floor ? fn::floor_contact_test_cached(rdram, ctx, ptr(point), limit, into(contact))
                      : fn::ceiling_contact_test_cached(rdram, ctx, ptr(point), limit, into(contact)));
    // A hit on the cached triangle ends the query; other surfaces are not compared with it.
    if (cached == 2) return 1;
    // Still above or below the same triangle but out of range: the answer is no, without a full
    // search.
    if (cached == 1) return 0;
    return S32(search());
}

// The entries of four words: (point, exclude, limit, contact); the full
// search is reached through its declaration, as the game reaches it.
template <typename Full>
int32_t find_cached_excluding(uint8_t* rdram, recomp_context* ctx, Direction dir, const Full& full) {
    // All four arguments are taken out of the registers before the cached test, whose call passes
    // its own through the same context. The full search then gets the original values.
    const vaddr point = U32(ctx->r4), contact = U32(ctx->r7);
    const uint32_t exclude = U32(ctx->r5);
    const float limit = bits_float(ctx->r6);
    return find_cached(rdram, ctx, dir, point, limit, contact,
                       [&] { return full(rdram, ctx, ptr(point), exclude, limit, into(contact)); });
}

} // namespace

RECOMP_FUNC void floor_contact_test_cached(uint8_t* rdram, recomp_context* ctx) {
    ctx->r2 = test_cached(rdram, ctx, floors);
}

RECOMP_FUNC void ceiling_contact_test_cached(uint8_t* rdram, recomp_context* ctx) {
    ctx->r2 = test_cached(rdram, ctx, ceilings);
}

RECOMP_FUNC void floor_find_cached(uint8_t* rdram, recomp_context* ctx) {
    ctx->r2 = find_cached_excluding(rdram, ctx, floors, fn::floor_find);
}

RECOMP_FUNC void ceiling_find_cached(uint8_t* rdram, recomp_context* ctx) {
    ctx->r2 = find_cached_excluding(rdram, ctx, ceilings, fn::ceiling_find);
}

// (point, limit, contact): no exclude word.
RECOMP_FUNC void ceiling_find_cached_static(uint8_t* rdram, recomp_context* ctx) {
    // Without the exclude word, limit and contact sit one register earlier than in the four-word
    // entries.
    const vaddr point = U32(ctx->r4), contact = U32(ctx->r6);
    const float limit = bits_float(ctx->r5);
    ctx->r2 = find_cached(rdram, ctx, ceilings, point, limit, contact,
                          [&] { return fn::ceiling_search_static(rdram, ctx, ptr(point), limit, into(contact)); });
}

// Falls back to list b of the moving objects alone. The cached test before it does not look at the
// record's source, so a cached triangle from another search is accepted as well.
RECOMP_FUNC void floor_find_cached_dynamic(uint8_t* rdram, recomp_context* ctx) {
    ctx->r2 = find_cached_excluding(rdram, ctx, floors, fn::floor_search_dynamic_b);
}

RECOMP_FUNC void floor_find_cached_ext(uint8_t* rdram, recomp_context* ctx) {
    ctx->r2 = find_cached_excluding(rdram, ctx, floors, fn::floor_find_ext);
}

// Moving objects are copy a and the world is copy b, so at equal heights the world surface is
// kept.
RECOMP_FUNC void floor_find(uint8_t* rdram, recomp_context* ctx) {
    ctx->r2 = find_both(
        rdram, ctx, floors, false, false,
        [&](const SearchFrame& f, vaddr p, uint32_t x, float l) { return fn::floor_search_dynamic(rdram, ctx, ptr(p), x, l, into(f.a())); },
        [&](const SearchFrame& f, vaddr p, uint32_t, float l) { return fn::floor_search_static(rdram, ctx, ptr(p), l, into(f.b())); });
}

// Puts character meshes on top of floor_find, whose whole result serves as copy a. On a tie the
// character mesh is kept. The nested searches each build a frame of their own, so their copies do
// not collide.
RECOMP_FUNC void floor_find_ext(uint8_t* rdram, recomp_context* ctx) {
    ctx->r2 = find_both(
        rdram, ctx, floors, false, false,
        [&](const SearchFrame& f, vaddr p, uint32_t x, float l) { return fn::floor_find(rdram, ctx, ptr(p), x, l, into(f.a())); },
        [&](const SearchFrame& f, vaddr p, uint32_t, float l) { return fn::floor_search_chars(rdram, ctx, ptr(p), l, into(f.b())); });
}

RECOMP_FUNC void ceiling_find(uint8_t* rdram, recomp_context* ctx) {
    ctx->r2 = find_both(
        rdram, ctx, ceilings, false, false,
        [&](const SearchFrame& f, vaddr p, uint32_t x, float l) { return fn::ceiling_search_dynamic(rdram, ctx, ptr(p), x, l, into(f.a())); },
        [&](const SearchFrame& f, vaddr p, uint32_t, float l) { return fn::ceiling_search_static(rdram, ctx, ptr(p), l, into(f.b())); });
}

// Searches list a and list b after one shared gather; list b wins ties. A point below the limit
// also resets the record's source and object, which ceiling_search_dynamic leaves alone.
RECOMP_FUNC void floor_search_dynamic(uint8_t* rdram, recomp_context* ctx) {
    ctx->r2 = find_both(
        rdram, ctx, floors, true, true,
        [&](const SearchFrame& f, vaddr p, uint32_t, float l) { return fn::floor_test_dynamic_a(rdram, ctx, ptr(p), l, ptr(f.counts_a()), into(f.a())); },
        [&](const SearchFrame& f, vaddr p, uint32_t, float l) { return fn::floor_test_dynamic_b(rdram, ctx, ptr(p), l, ptr(f.counts_b()), into(f.b())); });
}

RECOMP_FUNC void ceiling_search_dynamic(uint8_t* rdram, recomp_context* ctx) {
    ctx->r2 = find_both(
        rdram, ctx, ceilings, false, true,
        [&](const SearchFrame& f, vaddr p, uint32_t, float l) { return fn::ceiling_test_dynamic_a(rdram, ctx, ptr(p), l, ptr(f.counts_a()), into(f.a())); },
        [&](const SearchFrame& f, vaddr p, uint32_t, float l) { return fn::ceiling_search_list_b(rdram, ctx, ptr(p), l, ptr(f.counts_b()), into(f.b())); });
}

// Searches list b alone, so there is nothing to combine and the result goes straight into the
// caller's record without copies.
RECOMP_FUNC void floor_search_dynamic_b(uint8_t* rdram, recomp_context* ctx) {
    const vaddr point = U32(ctx->r4);
    const uint32_t exclude = U32(ctx->r5) & 0xFFFF;
    const float limit = bits_float(ctx->r6);
    const vaddr contact = U32(ctx->r7);
    if (floors.outside(read_f32(rdram, point + 4), limit)) {
        clear_flags(rdram, contact, fc::in_range);
        ctx->r2 = 0;
        return;
    }
    StackFrame frame(rdram, ctx, 0x18);
    // The gather writes two counts, so both need a place; only the second is used here.
    fn::floor_gather_dynamic(rdram, ctx, ptr(point), exclude, into(frame.at(0x10)), into(frame.at(0x14)));
    ctx->r2 = reg_of(fn::floor_test_dynamic_b(rdram, ctx, ptr(point), limit, ptr(frame.at(0x14)), into(contact)));
}

RECOMP_FUNC void floor_gather_dynamic(uint8_t* rdram, recomp_context* ctx) {
    const Vec3 p = read_vec3(rdram, U32(ctx->r4));
    const uint32_t exclude = U32(ctx->r5) & 0xFFFF;
    const vaddr count_a_out = U32(ctx->r6), count_b_out = U32(ctx->r7);
    select_set(rdram, ctx, objects_set);
    // Cuts towards zero, keeps the low 16 bits and extends their sign, so a coordinate outside the
    // 16-bit range wraps: 40000 becomes -25536.
    const auto cut = [](float v) { return U32(static_cast<int32_t>(static_cast<int16_t>(trunc_w_s(v)))); };
    // The two counts come back by different ways: list a's as the return value, list b's through
    // the address passed in.
    const gpr count = fn::col_gather_dynamic_all(rdram, ctx, cut(p.x), cut(p.z), into(count_b_out), exclude);
    write_u32(rdram, count_a_out, U32(count));
}

// The walker is passed as an address, because search_tree reaches it through call_address; this is
// what lets one body serve the world and the character meshes.
RECOMP_FUNC void floor_search_static(uint8_t* rdram, recomp_context* ctx) {
    ctx->r2 = search_tree(rdram, ctx, {floors, world_set, fn::coltree_query_point.address, floor_start_static,
                                       fc::solid | fc::in_range | fc::has_triangle});
}

RECOMP_FUNC void ceiling_search_static(uint8_t* rdram, recomp_context* ctx) {
    ctx->r2 = search_tree(rdram, ctx, {ceilings, world_set, fn::coltree_query_point.address, ceiling_start_static,
                                       fc::solid | fc::has_triangle});
}

RECOMP_FUNC void floor_search_chars(uint8_t* rdram, recomp_context* ctx) {
    ctx->r2 = search_tree(rdram, ctx, {floors, characters_set, fn::col_query_char_meshes.address, floor_start_chars,
                                       fc::in_range | fc::has_triangle});
}

RECOMP_FUNC void ceiling_search_set3(uint8_t* rdram, recomp_context* ctx) {
    ctx->r2 = search_tree(rdram, ctx, {ceilings, characters_set, fn::col_query_char_meshes.address, ceiling_start_chars,
                                       fc::in_range | fc::has_triangle});
}

RECOMP_FUNC void floor_test_dynamic_a(uint8_t* rdram, recomp_context* ctx) {
    ctx->r2 = test_objects(rdram, ctx, {floors, gather_list_a, floor_start_objects_a, fc::objects_a});
}

RECOMP_FUNC void floor_test_dynamic_b(uint8_t* rdram, recomp_context* ctx) {
    ctx->r2 = test_objects(rdram, ctx, {floors, gather_list_b, floor_start_objects_b, fc::objects_b});
}

RECOMP_FUNC void ceiling_test_dynamic_a(uint8_t* rdram, recomp_context* ctx) {
    ctx->r2 = test_objects(rdram, ctx, {ceilings, gather_list_a, ceiling_start_objects_a, fc::objects_a});
}

RECOMP_FUNC void ceiling_search_list_b(uint8_t* rdram, recomp_context* ctx) {
    ctx->r2 = test_objects(rdram, ctx, {ceilings, gather_list_b, ceiling_start_objects_b, fc::objects_b});
}

// Fills a record from the floor data a character already holds, with no search. The has_triangle
// flag set here lets a later cached query start from this triangle.
RECOMP_FUNC void floor_contact_from_object(uint8_t* rdram, recomp_context* ctx) {
    namespace cr = character_record;
    const vaddr contact = U32(ctx->r4);
    const vaddr c = U32(ctx->r5);
    const float floor_y = load(rdram, c, cr::floor_y);
    store(rdram, contact, fc::height, floor_y);
    if ((load(rdram, c, cr::flags) & 0x00200000) == 0) {
        for (uint32_t i = 0; i < 9; i++) store(rdram, contact, fc::triangle[i], load(rdram, c, cr::floor_probe[i]));
    } else {
        // A flat stand-in at the floor height, wide around the character.
        const int32_t x = trunc_w_s(load(rdram, c, cr::pos[0])), z = trunc_w_s(load(rdram, c, cr::pos[2]));
        const int32_t h = trunc_w_s(floor_y);
        // For x = 100, z = 200 and a floor at 50.7 the corners are (1100, 50, 1200), (-900, 50,
        // 200) and (1100, 50, -800), a level triangle with the character inside. The record's
        // height keeps the exact 50.7.
        const int32_t flat[9] = {x + 1000, h, z + 1000, x - 1000, h, z, x + 1000, h, z - 1000};
        for (uint32_t i = 0; i < 9; i++) store(rdram, contact, fc::triangle[i], flat[i]);
    }
    store(rdram, contact, fc::surface, load(rdram, c, cr::floor_word));
    uint8_t flags = fc::in_range | fc::has_triangle;
    // The stored number is one higher than the DbObject index, so that 0 can mean no object: 5
    // stands for index 4. The subtraction has to stay behind the zero test.
    const uint16_t object = load(rdram, c, cr::stood_object);
    if (object != 0) {
        store(rdram, contact, fc::source, fc::objects_a);
        store(rdram, contact, fc::object, dbobj_at(rdram, object - 1u));
        if (fn::dbobj_flag_test(rdram, ctx, object - 1u) != 0) flags |= fc::solid;
    } else {
        store(rdram, contact, fc::source, fc::world);
        store(rdram, contact, fc::object, 0u);
        flags |= fc::solid;
    }
    // Replaces the whole flag byte rather than merging, so nothing of an earlier answer in the
    // record survives.
    store(rdram, contact, fc::flags, flags);
}

// Turns a ray hit into a contact record, reading the hit by fixed byte offsets; a change in the
// hit's layout has to be matched here.
RECOMP_FUNC void floor_contact_from_ray_hit(uint8_t* rdram, recomp_context* ctx) {
    const vaddr contact = U32(ctx->r4);
    const vaddr hit = U32(ctx->r5);
    store(rdram, contact, fc::height, read_f32(rdram, hit + 0x0C));
    for (uint32_t i = 0; i < 9; i++) store(rdram, contact, fc::triangle[i], read_s16(rdram, hit + 0x44 + 2 * i));
    store(rdram, contact, fc::surface, read_u32(rdram, hit + 0x60));
    const bool world = read_u8(rdram, hit + 0x59) == 1;
    // For a hit that is not on the world the triangle is copied but has_triangle stays clear, so a
    // cached query on this record goes on to the full search.
    store(rdram, contact, fc::flags, world ? fc::solid | fc::in_range | fc::has_triangle : 0);
    store(rdram, contact, fc::source, world ? fc::world : fc::none);
    store(rdram, contact, fc::object, read_u32(rdram, hit + 0x5C));
}

RECOMP_FUNC void col_box_query(uint8_t* rdram, recomp_context* ctx) {
    // The nine floats travel as the caller passed them: f12, f14, a2, a3 and
    // five stack words.
    float rest[5];
    // Argument words 4 to 8 are read into locals before the call, which passes nine floats of its
    // own through the same context.
    for (uint32_t i = 0; i < 5; i++) rest[i] = arg_float(rdram, ctx, 4 + i);
    ctx->r2 = reg_of(fn::col_box_tri_test(rdram, ctx, ctx->f12.fl, ctx->f14.fl, bits_float(ctx->r6), bits_float(ctx->r7),
                                          rest[0], rest[1], rest[2], rest[3], rest[4]));
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(col_box_query, 0x15049260, 0),
    GAME_FUNC(floor_search_static, 0x150450CC, 0),
    GAME_FUNC(ceiling_search_static, 0x15044ED0, 0),
    GAME_FUNC(ceiling_find_cached_static, 0x1504530C, 0),
    GAME_FUNC(ceiling_search_set3, 0x15045384, 0),
    GAME_FUNC(floor_search_chars, 0x1504554C, 0),
    GAME_FUNC(floor_gather_dynamic, 0x15045714, 0),
    GAME_FUNC(floor_search_dynamic_b, 0x15045780, 0),
    GAME_FUNC(floor_find_cached_dynamic, 0x15045800, 0),
    GAME_FUNC(ceiling_test_dynamic_a, 0x15045880, 0),
    GAME_FUNC(floor_test_dynamic_a, 0x15045AE4, 0),
    GAME_FUNC(ceiling_search_list_b, 0x15045D48, 0),
    GAME_FUNC(floor_test_dynamic_b, 0x15045F8C, 0),
    GAME_FUNC(ceiling_search_dynamic, 0x150461D0, 0),
    GAME_FUNC(floor_search_dynamic, 0x15046460, 0),
    GAME_FUNC(ceiling_find, 0x150466F8, 0),
    GAME_FUNC(floor_find, 0x1504697C, 0),
    GAME_FUNC(ceiling_find_cached, 0x15046C00, 0),
    GAME_FUNC(floor_find_cached, 0x15046C80, 0),
    GAME_FUNC(floor_find_ext, 0x15046D00, 0),
    GAME_FUNC(floor_find_cached_ext, 0x15046F84, 0),
    GAME_FUNC(floor_contact_test_cached, 0x15047004, 0),
    GAME_FUNC(ceiling_contact_test_cached, 0x150470B0, 0),
    GAME_FUNC(floor_contact_from_object, 0x1504715C, 0),
    GAME_FUNC(floor_contact_from_ray_hit, 0x150472C0, 0),
};
} // namespace

extern const FunctionTable floor_query_functions = functions;

} // namespace game

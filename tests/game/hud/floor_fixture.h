#pragma once
// A small collision world for the floor and ceiling queries: flat square
// triangles at given heights in the world tree (set 0), on moving objects
// of gather class A or B (set 2) and on character meshes (set 3). The
// collision layer's walkers are scripted fakes at their addresses that list
// the surfaces in the order they were added and count their calls (a moving
// object's only once an update placed its mesh); the cached-triangle test is
// a fake that interpolates the triangle's plane.
#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "game/collision/char_meshes.h"
#include "game/collision/dynamic_meshes.h"
#include "game/collision/height_queries.h"
#include "game/collision/point_queries.h"
#include "game/collision/world.h"
#include "game/frame.h"
#include "game/gfx/dbobj.h"
#include "game/gfx/dynamic_gather.h"
#include "game/hud/floor_contact.h"
#include "support/game_fixture.h"

namespace test {

class FloorFixture : public GameFixture {
protected:
    static constexpr game::vaddr vertices = 0x80300000;   // 6 bytes per vertex
    static constexpr game::vaddr triangles = 0x80310000;  // 12-byte records
    static constexpr game::vaddr surfaces = 0x80318000;   // world surface words
    static constexpr game::vaddr objects = 0x80320000;    // DbObjects
    static constexpr game::vaddr object_surfaces = 0x80328000;
    static constexpr game::vaddr mesh_vertices = 0x80330000;  // a character mesh's world buffer
    static constexpr game::vaddr scratch = 0x80340000;
    static constexpr float floor_start = -30000.0f;
    static constexpr float ceiling_start = 30000.0f;

    enum class Where { world, object_a, object_b, character };

    void SetUp() override {
        GameFixture::SetUp();
        enter_game_routines();
        neighbours.clear_calls();
        listed.clear();
        object_class.clear();
        updated.clear();
        triangle_count = 0;
        using namespace game::floor_data;
        for (game::vaddr a : {floor_start_static, floor_start_chars, floor_start_objects_a, floor_start_objects_b}) {
            write_f32(a, floor_start);
        }
        for (game::vaddr a : {ceiling_start_static, ceiling_start_chars, ceiling_start_objects_a, ceiling_start_objects_b}) {
            write_f32(a, ceiling_start);
        }
        write_u32(active_triangles, triangles);
        write_u32(world_surfaces, surfaces);
        write_u32(game::dbobjs, objects);
        neighbours.fake(game::fn::col_select_set, [this](uint8_t*, recomp_context*) {
            selected_set = static_cast<int32_t>(neighbours.last(game::fn::col_select_set).u32("set"));
        });
        neighbours.fake(game::fn::coltree_query_point, [this](uint8_t*, recomp_context* c) {
            const DeclaredCall query = neighbours.last(game::fn::coltree_query_point);
            c->r2 = list_hits(Where::world, S32(query.u32("x")), S32(query.u32("z")), {});
        });
        neighbours.fake(game::fn::col_query_char_meshes, [this](uint8_t*, recomp_context* c) {
            const DeclaredCall query = neighbours.last(game::fn::col_query_char_meshes);
            c->r2 = list_hits(Where::character, S32(query.u32("x")), S32(query.u32("z")), {});
        });
        // An object's mesh is in the world only once an update that keeps
        // its buffer (mode 0) listed it; a query walks only those.
        neighbours.fake(game::fn::col_update_dynamic_meshes, [this](uint8_t*, recomp_context*) {
            const DeclaredCall update = neighbours.last(game::fn::col_update_dynamic_meshes);
            if (update.u32("mode") != 0) return;
            for (int32_t i = 0; i < static_cast<int32_t>(update.u32("n")); i++) {
                updated.insert(read_u16(update.address("ids") + 2 * U32(i)));
            }
        });
        neighbours.fake(game::fn::col_query_dynamic_list, [this](uint8_t*, recomp_context* c) {
            const DeclaredCall query = neighbours.last(game::fn::col_query_dynamic_list);
            std::vector<uint32_t> ids;
            for (int32_t i = 0; i < static_cast<int32_t>(query.u32("n")); i++) {
                const uint32_t id = read_u16(query.address("ids") + 2 * U32(i));
                if (updated.count(id) != 0) ids.push_back(id);
            }
            c->r2 = list_hits(Where::object_a, S32(query.u32("x")), S32(query.u32("z")), ids);
        });
        neighbours.fake(game::fn::col_gather_dynamic_all, [this](uint8_t*, recomp_context* c) { gather(c); });
        neighbours.fake(game::fn::col_tri_height_at, [this](uint8_t*, recomp_context* c) { tri_height(c); });
    }

    // A flat triangle at height y covering the square x, z in [-half, half]
    // around (cx, cz); returns its number in the set's triangle array.
    uint32_t surface(Where where, float y, uint32_t surface_word = 0, uint32_t object = 0, int16_t cx = 0,
                     int16_t cz = 0, int16_t half = 500) {
        const uint32_t n = triangle_count++;
        const int16_t h = static_cast<int16_t>(y);
        const int16_t corners[9] = {static_cast<int16_t>(cx - half), h, static_cast<int16_t>(cz - half),
                                    static_cast<int16_t>(cx + 3 * half), h, static_cast<int16_t>(cz - half),
                                    static_cast<int16_t>(cx - half), h, static_cast<int16_t>(cz + 3 * half)};
        for (uint32_t k = 0; k < 3; k++) {
            const game::vaddr v = vertices + 6 * (3 * n + k);
            for (uint32_t i = 0; i < 3; i++) write_u16(v + 2 * i, static_cast<uint16_t>(corners[3 * k + i]));
            write_u32(triangles + 12 * n + 4 * k, v - vertex_base(where));
        }
        if (where == Where::world) write_u32(surfaces + 4 * n, surface_word);
        if (where == Where::object_a || where == Where::object_b) {
            const game::vaddr o = objects + game::dbobj::size * object;
            write_u32(o + game::floor_data::object_surface, surface_word);
            object_class[object] = where;
        }
        listed.push_back({where, n, y, object});
        return n;
    }
    void solid_object(uint32_t object) { write_u8(objects + game::dbobj::size * object + 0x6F, 0x80); }

    game::vaddr point(float x, float y, float z, game::vaddr at = scratch) {
        write_f32(at, x);
        write_f32(at + 4, y);
        write_f32(at + 8, z);
        return at;
    }

    // A contact record with a recognisable previous state.
    game::vaddr contact(game::vaddr at = scratch + 0x100) {
        for (uint32_t i = 0; i < game::floor_contact::size; i += 4) write_u32(at + i, 0);
        return at;
    }

    int32_t query(recomp_func_t* fn, game::vaddr p, uint32_t exclude, float limit, game::vaddr c) {
        return S32(call(fn, p, exclude, game::float_bits(limit), c));
    }
    int32_t query(recomp_func_t* fn, game::vaddr p, float limit, game::vaddr c) {
        return S32(call(fn, p, game::float_bits(limit), c));
    }

    float height_of(game::vaddr c) { return read_f32(c + game::floor_contact::height); }
    uint8_t flags_of(game::vaddr c) { return read_u8(c + game::floor_contact::flags); }
    uint8_t source_of(game::vaddr c) { return read_u8(c + game::floor_contact::source); }
    int16_t triangle_y(game::vaddr c) { return static_cast<int16_t>(read_u16(c + game::floor_contact::triangle + 2)); }
    int16_t triangle_x0(game::vaddr c) { return static_cast<int16_t>(read_u16(c + game::floor_contact::triangle)); }

    size_t walker_calls() {
        return neighbours.count(game::fn::coltree_query_point) +
               neighbours.count(game::fn::col_query_char_meshes) +
               neighbours.count(game::fn::col_query_dynamic_list);
    }

    int32_t selected_set = -1;

private:
    struct Listed {
        Where where;
        uint32_t triangle;
        float y;
        uint32_t object;
    };

    // The world's triangles name their vertices by address (vertex base 0);
    // a mesh's, moving objects' and characters', by their offsets in the
    // vertex buffer, whose address each hit carries as its vertex base.
    static game::vaddr vertex_base(Where where) { return where == Where::world ? 0 : vertices; }

    bool over(const Listed& s, int32_t x, int32_t z) {
        const game::vaddr record = triangles + 12 * s.triangle, base = vertex_base(s.where);
        const game::vaddr a = read_u32(record) + base, b = read_u32(record + 4) + base;
        const auto s16 = [&](game::vaddr at) { return static_cast<int32_t>(static_cast<int16_t>(read_u16(at))); };
        const int32_t x0 = s16(a), z0 = s16(a + 4), size = s16(b) - x0;
        return x >= x0 && z >= z0 && (x - x0) + (z - z0) <= size;
    }

    int32_t list_hits(Where where, int32_t x, int32_t z, const std::vector<uint32_t>& ids) {
        int32_t n = 0;
        const auto add = [&](const Listed& s, uint32_t base, uint32_t object) {
            if (!over(s, x, z) || n >= 40) return;
            const game::vaddr h = game::floor_data::collision_hits + 16 * U32(n++);
            write_u32(h, U32(static_cast<int32_t>(s.y * 256.0f)));
            write_u32(h + 4, triangles + 12 * s.triangle);
            write_u32(h + 8, base);
            write_u32(h + 12, object);
        };
        if (where == Where::object_a) {
            for (uint32_t id : ids) {
                for (const Listed& s : listed) {
                    if ((s.where == Where::object_a || s.where == Where::object_b) && s.object == id) {
                        add(s, vertex_base(s.where), id);
                    }
                }
            }
            return n;
        }
        for (const Listed& s : listed) {
            if (s.where == where) add(s, vertex_base(where), 0);
        }
        return n;
    }

    // The moving objects with a surface over the point, but the excluded
    // one (its number + 1; 0 excludes none).
    void gather(recomp_context* c) {
        const DeclaredCall g = neighbours.last(game::fn::col_gather_dynamic_all);
        const int32_t x = S32(g.u32("x")), z = S32(g.u32("z"));
        const uint32_t exclude = g.u32("excluded");
        uint32_t a = 0, b = 0;
        for (const auto& [object, where] : object_class) {
            if (exclude != 0 && object == exclude - 1) continue;
            const bool near = std::any_of(listed.begin(), listed.end(), [&](const Listed& s) {
                return s.where == where && s.object == object && over(s, x, z);
            });
            if (!near) continue;
            if (where == Where::object_a) write_u16(game::floor_data::gather_list_a + 2 * a++, static_cast<uint16_t>(object));
            else write_u16(game::floor_data::gather_list_b + 2 * b++, static_cast<uint16_t>(object));
        }
        write_u32(g.address("count_b"), b);
        c->r2 = a;
    }

    // The plane of an inline triangle, by the corners' ground plan.
    void tri_height(recomp_context* c) {
        const DeclaredCall at = neighbours.last(game::fn::col_tri_height_at);
        const int32_t x = trunc_w_s(at.f32("x")), z = trunc_w_s(at.f32("z"));
        const game::vaddr t = at.address("corners");
        const auto v = [&](uint32_t i) { return static_cast<int16_t>(read_u16(t + 2 * i)); };
        const int32_t x0 = v(0), z0 = v(2), size = v(3) - x0;
        c->r2 = 0;
        if (x < x0 || z < z0 || (x - x0) + (z - z0) > size) return;
        write_f32(at.address("height_out"), static_cast<float>(v(1)));
        c->r2 = 1;
    }

    std::vector<Listed> listed;
    std::map<uint32_t, Where> object_class;
    std::set<uint32_t> updated;  // the objects whose meshes an update placed
    uint32_t triangle_count = 0;
};

} // namespace test

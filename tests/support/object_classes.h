#pragma once
// The landed routines a class descriptor names, planted for tests that run
// lit and simple (handler) objects through the real object lists.
#include <cstdint>

#include "game/behaviours/common/handler_objects.h"
#include "game/kit.h"
#include "game/modes/object_lists.h"
#include "game/record_view.h"

namespace test {

struct ClassRoutines {
    game::vaddr update = 0, message = 0, destroy = 0, free = 0;
};

inline constexpr ClassRoutines lit_object_class_routines{0x15147740, 0x15147D1C, 0x151479E0, 0x15147A30};
inline constexpr ClassRoutines simple_object_class_routines{0x15149264, 0x15149434, 0x15149394, 0x151493E4};

// Writes the routines given (the non-zero ones) into the class's descriptor.
inline void bind_class_routines(uint8_t* rdram, uint32_t object_class, const ClassRoutines& r) {
    namespace ocd = game::object_class_descriptor;
    const game::vaddr d = game::object_class_descriptor_of(object_class);
    if (r.update != 0) game::write_u32(rdram, d + ocd::update, r.update);
    if (r.message != 0) game::write_u32(rdram, d + ocd::message, r.message);
    if (r.destroy != 0) game::write_u32(rdram, d + ocd::destroy, r.destroy);
    if (r.free != 0) game::write_u32(rdram, d + ocd::free, r.free);
}

// A simple object kind's routines: its message routine (0: none), and the
// shared destroy and free of simple objects.
inline void bind_simple_object_kind(uint8_t* rdram, uint32_t kind, game::vaddr message) {
    constexpr game::vaddr kind_destroy = 0x8008A688, kind_free = 0x8008A7B0, kind_message = 0x8008A8D8;
    game::write_u32(rdram, kind_message + 4 * kind, message);
    game::write_u32(rdram, kind_destroy + 4 * kind, game::fn::simple_object_destroy_retire.address);
    game::write_u32(rdram, kind_free + 4 * kind, game::fn::simple_object_destroy_free.address);
}

} // namespace test

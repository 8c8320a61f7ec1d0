#pragma once
// What the scene effects' routines share: the game's random words, the
// object lists' create and destroy, and a float vector on the console stack.
#include "game/division.h"
#include "game/frame.h"
#include "game/framework/scene_effect_routines.h"
#include "game/gfx/leaf_maths.h"
#include "game/modes/object_lists.h"

namespace game::scene_fx {

inline uint32_t rand_word(uint8_t* rdram, recomp_context* ctx) { return U32(fn::rand_u32(rdram, ctx)); }

// r mod n of a fresh word, unsigned; a spread of 0 gives no offset.
inline uint32_t rand_below(uint8_t* rdram, recomp_context* ctx, uint32_t n) { return remu_or(rand_word(rdram, ctx), n, 0); }

// r mod n of a fresh word read as signed (strictly between -n and n); a
// spread of 0 gives no offset.
inline int32_t rand_signed_below(uint8_t* rdram, recomp_context* ctx, int32_t n) {
    return rem_or(S32(rand_word(rdram, ctx)), n, 0);
}

inline int32_t whole(float v) { return trunc_w_s(v); }

inline vaddr create_object(uint8_t* rdram, recomp_context* ctx, uint32_t cls, uint32_t size, uint32_t align_mode) {
    return U32(fn::object_create(rdram, ctx, cls, 0u, size, align_mode, 0xFFu, 1u));
}

inline void destroy_object(uint8_t* rdram, recomp_context* ctx, vaddr object) {
    fn::object_destroy(rdram, ctx, into(object));
}

// Three floats in a console stack frame, for routines that take a vector's address.
class StackVector {
public:
    StackVector(recomp_context* ctx, float x, float y, float z, uint8_t* rdram) : frame_(rdram, ctx, 16) {
        write_f32(rdram, frame_.at(0), x);
        write_f32(rdram, frame_.at(4), y);
        write_f32(rdram, frame_.at(8), z);
    }
    vaddr address() const { return frame_.at(0); }

private:
    StackFrame frame_;
};

} // namespace game::scene_fx

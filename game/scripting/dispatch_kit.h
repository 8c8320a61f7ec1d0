#pragma once
// What the command dispatchers share: the argument block reader and the
// rows of entries that only pass argument words on to another routine.
#include "game/characters/character_record.h"
#include "game/frame.h"
#include "game/kit.h"
#include "game/scripting/script_vm.h"
#include "game/characters/character_services.h"
#include "game/lights/light_controllers.h"

namespace game::dispatch {

// The command block: word 0 the command word, word 1 the sub-command or first
// argument, argument word n (n >= 1) at block + 4 + 4n.
struct Block {
    // For the commands that count the first argument as w1: wn is block word n.
    static Block from_first_argument(uint8_t* rdram, vaddr block) { return {rdram, block - 4}; }

    uint8_t* rdram;
    vaddr at;
    int32_t w(uint32_t n) const { return read_s32(rdram, at + 4 + 4 * n); }
    uint32_t u(uint32_t n) const { return U32(w(n)); }
    uint32_t byte(uint32_t n) const { return u(n) & 0xFF; }
    // The low halfword taken as signed, passed on as a sign-extended word.
    uint32_t half(uint32_t n) const { return U32(static_cast<int16_t>(w(n))); }
    float f(uint32_t n) const { return static_cast<float>(w(n)); }
    float fixed(uint32_t n) const { return static_cast<float>(w(n)) / 65536.0f; }
};

// The record of the character at a placement index, or 0 when the lookup
// finds none inside console memory.
inline vaddr placed_character(uint8_t* rdram, recomp_context* ctx, uint32_t placement) {
    const vaddr c = U32(fn::char_by_placement_index(rdram, ctx, placement));
    return in_ram(c, character_record::size) ? c : 0;
}

// A message to the level's light controllers.
inline void light_message(uint8_t* rdram, recomp_context* ctx, uint32_t a, uint32_t b) {
    fn::light_controllers_message(rdram, ctx, a, b, 0u);
}

// Words of the command being served, command word and first argument
// included.
inline int32_t arg_count(uint8_t* rdram) { return read_s32(rdram, script_vm::arg_count); }

// How the first passed word is cut.
enum class Cut : uint8_t { word, byte, half };

// How an entry passes its argument words on: w1.. in a0.. (the first one cut),
// or the code and sub-command first (routines that take nothing), whether
// the effect routines' trailing pair (0xFF, 1) follows, and whether the
// routine's result goes back to the script. A row is made from its
// routine's declaration and must pass the words it names and read a result
// only where it gives one: a row that does not fails to build.
struct Forward {
    vaddr routine = 0;
    uint8_t words = 0;  // argument words w1..wN
    bool code_first = false, result = false;
    Cut cut = Cut::word;
    bool effect_pair = false;

    constexpr Forward() = default;
    template <vaddr A, typename Signature>
    consteval Forward(const Routine<A, Signature>& r, uint8_t words, bool code_first, bool result, Cut cut = Cut::word,
                      bool effect_pair = false)
        : routine(A), words(words), code_first(code_first), result(result), cut(cut), effect_pair(effect_pair) {
        const size_t passed = code_first ? 0 : words + (effect_pair ? 2 : 0);
        if (r.shape.words != passed || (code_first && words != 0)) throw "the row passes other words than declared";
        if (result && r.shape.result == ResultKind::none) throw "the row reads a result the routine does not give";
    }
};

inline constexpr Forward none{};

inline gpr forward(uint8_t* rdram, recomp_context* ctx, const Forward& f, uint32_t code, uint32_t sub, const Block& b) {
    uint32_t words[12];
    size_t n = 0;
    if (f.code_first) {
        words[n++] = code;
        words[n++] = sub;
    }
    for (uint32_t k = 1; k <= f.words && n < 10; k++) {
        words[n++] = k > 1 || f.cut == Cut::word ? b.u(k) : f.cut == Cut::byte ? b.byte(k) : b.half(k);
    }
    if (f.effect_pair) {
        words[n++] = 0xFF;
        words[n++] = 1;
    }
    const gpr r = call_function(rdram, ctx, LOOKUP_FUNC(f.routine), words, n);
    return f.result ? r : 0;
}

} // namespace game::dispatch

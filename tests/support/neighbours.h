#pragma once
// Recording fakes for the routines of other subsystems that a routine under
// test calls by console address. Each fake is entered in the function
// registry at its address, records every call (argument words and the first
// stack arguments) in one ordered list, and sets v0 or runs a body.
//
// A fake of a declared routine is made from its declaration (fake(fn::X)):
// it gives the declared kind of result, and its calls are read by the names
// and kinds the declaration gives its words (calls_to(fn::X)[0].f32("x")),
// so a test cannot state another contract than the routine's owner.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "game/routine.h"
#include "recomp.h"

namespace test {

// The bytes behind one address word of a call, as they stood when the call
// was made: the first held_bytes from the address, fewer where console RAM
// ends, none for an address outside it.
struct HeldBytes {
    static constexpr uint32_t held_bytes = 256;
    uint8_t word;                // the word's place in the declaration
    std::vector<uint8_t> bytes;  // in console order
};

struct NeighbourCall {
    static constexpr int stack_words = game::max_declared_words - 4;  // the longest argument lists of game routines
    uint32_t vram;
    uint32_t args[4];             // a0-a3, low words
    uint32_t stack[stack_words];  // the words at sp+0x10, sp+0x14, ...
    float f12 = 0, f14 = 0;       // leading float arguments, for routines that take them there
    std::vector<HeldBytes> held;  // for each address word its declaration names
};

// A recorded call read through its routine's declaration. Reading a word by
// a name the declaration does not give, or as another kind than declared,
// throws std::logic_error naming the routine and the word.
class DeclaredCall {
public:
    DeclaredCall(const game::RoutineShape& shape, const NeighbourCall& call) : shape_(&shape), call_(call) {}

    uint32_t u32(std::string_view name) const;            // an integer word, as passed
    float f32(std::string_view name) const;               // a float word (its bits, or f12/f14)
    game::vaddr address(std::string_view name) const;     // a Ptr or Out word
    // The first count values of type T (a byte, halfword, word or float)
    // behind an address word, as they stood when the call was made, so a
    // block the caller has since reused or a wrong address still shows:
    //   EXPECT_EQ(call.held<int16_t>("packed", 9), planted_triangle);
    // Throws std::logic_error when the address does not hold that many
    // bytes of console RAM.
    template <typename T>
    std::vector<T> held(std::string_view name, size_t count) const {
        const std::vector<uint8_t> b = held_bytes(name, count * sizeof(T));
        std::vector<T> out;
        for (size_t i = 0; i < count; i++) {
            uint32_t v = 0;
            for (size_t k = 0; k < sizeof(T); k++) v = v << 8 | b[i * sizeof(T) + k];
            if constexpr (std::is_same_v<T, float>) out.push_back(std::bit_cast<float>(v));
            else out.push_back(static_cast<T>(v));
        }
        return out;
    }
    // Several words, each read as its declaration gives it (a float as its
    // bits), for one comparison of a call's words:
    //   EXPECT_EQ(call.words({"tag", "group"}), (std::vector<uint32_t>{5, 2}));
    std::vector<uint32_t> words(std::initializer_list<std::string_view> names) const;
    // Every word it was handed but the addresses it writes through, by name
    // and as its kind reads ("rs_set_combine mode=46"; integers in decimal,
    // the narrow ones as the routine takes them, words from 0x10000 and
    // addresses in hexadecimal),
    // for comparing a whole call in one line.
    std::string describe() const;
    // What a fake of the routine writes where its owner says: every byte of
    // the block its declaration names behind the address word (OutTo), each
    // field a distinct value of its form, bytes between fields a pattern.
    // Gives the bytes written, in console order; throws std::logic_error
    // where the declaration names no block behind the word.
    std::vector<uint8_t> fill(uint8_t* rdram, std::string_view name) const;
    const NeighbourCall& raw() const { return call_; }

private:
    uint32_t word(std::string_view name, bool (*kind_fits)(game::WordKind), const char* as) const;
    std::vector<uint8_t> held_bytes(std::string_view name, size_t n) const;
    const game::RoutineShape* shape_;
    NeighbourCall call_;
};

// A recorded call's first n words where its routine's declaration puts them
// (a float in f12/f14 as its bits; a routine without a declaration as
// passed). Naming more words than the declaration gives states another
// contract than the callee's owner and throws std::logic_error, but for a
// routine that takes further words (Words): its words past the fixed ones
// are read as passed (an asset's path, a text's arguments).
std::vector<uint32_t> declared_words(const NeighbourCall& call, size_t n);
// Its words from..to-1, as above.
std::vector<uint32_t> declared_words(const DeclaredCall& call, size_t from, size_t to);

// The declarations of several routines, for a list a test fakes and watches
// as one: routines(fn::a, fn::b, ...).
using RoutineList = std::vector<const game::RoutineShape*>;
template <typename... Routines>
RoutineList routines(const Routines&... r) {
    return {&r.shape...};
}

class Neighbours;
// The calls of the listed routines in the order they were made, each
// described (DeclaredCall::describe): a draw's render states, a burst's
// effects.
std::vector<std::string> described_calls(const Neighbours& neighbours, const RoutineList& watched);

class Neighbours {
public:
    using Body = std::function<void(uint8_t* rdram, recomp_context* ctx)>;

    // One set of fakes is alive at a time; destroying it forgets them (the
    // registry entries go with the fixture's registry reset).
    Neighbours();
    ~Neighbours();
    Neighbours(const Neighbours&) = delete;
    Neighbours& operator=(const Neighbours&) = delete;

    // Enters a fake at vram that returns result in v0, or runs body.
    void fake(uint32_t vram, gpr result = 0);
    void fake(uint32_t vram, Body body);

    // A fake of a declared routine: the declared result's zero, the given
    // result in the declared register (v0, v0:v1 or f0), or a body.
    template <game::vaddr A, typename S>
    void fake(const game::Routine<A, S>& routine) {
        fake(routine.shape.address, Body{});
    }
    template <game::vaddr A, typename S>
        requires(!std::is_void_v<typename game::Routine<A, S>::Returns>)
    void fake(const game::Routine<A, S>& routine, typename game::Routine<A, S>::Returns result) {
        fake(routine.shape.address, [result](uint8_t*, recomp_context* ctx) { give(ctx, result); });
    }
    template <game::vaddr A, typename S>
    void fake(const game::Routine<A, S>& routine, Body body) {
        fake(routine.shape.address, std::move(body));
    }
    // Fakes of several declared routines, each giving its declared result's zero.
    template <typename... Routines>
    void fake_all(const Routines&... routines) {
        (fake(routines), ...);
    }
    void fake_all(const RoutineList& routines) {
        for (const game::RoutineShape* r : routines) fake(r->address, Body{});
    }

    const std::vector<NeighbourCall>& calls() const { return calls_; }
    std::vector<NeighbourCall> calls_to(uint32_t vram) const;
    size_t count(uint32_t vram) const;
    template <game::vaddr A, typename S>
    std::vector<DeclaredCall> calls_to(const game::Routine<A, S>& routine) const {
        return declared_calls(routine.shape);
    }
    template <game::vaddr A, typename S>
    size_t count(const game::Routine<A, S>& routine) const {
        return count(routine.shape.address);
    }
    // The latest call to a declared routine, read through its declaration:
    // inside a fake's body, the call the body is answering.
    template <game::vaddr A, typename S>
    DeclaredCall last(const game::Routine<A, S>& routine) const {
        return last_call(routine.shape);
    }
    void clear_calls() { calls_.clear(); }

    // Called by the entered trampolines.
    void run(size_t slot, uint8_t* rdram, recomp_context* ctx);

private:
    static void give(recomp_context* ctx, float result);
    static void give(recomp_context* ctx, uint64_t result);
    static void give(recomp_context* ctx, int64_t result) { give(ctx, static_cast<uint64_t>(result)); }
    static void give(recomp_context* ctx, uint32_t result);
    template <typename R>
        requires(std::is_integral_v<R> && sizeof(R) < 8 && !std::is_same_v<R, uint32_t>)
    static void give(recomp_context* ctx, R result) {
        give(ctx, static_cast<uint32_t>(static_cast<int32_t>(result)));
    }
    std::vector<DeclaredCall> declared_calls(const game::RoutineShape& shape) const;
    DeclaredCall last_call(const game::RoutineShape& shape) const;

    struct Slot {
        uint32_t vram;
        gpr result;
        Body body;
    };
    std::vector<Slot> slots_;
    std::vector<NeighbourCall> calls_;
};

} // namespace test

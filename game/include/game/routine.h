#pragma once
// One typed declaration per game routine, beside its owner, and every call
// made through it. A declaration names each argument word in its owner's
// order with its kind, and the result:
//
//   GAME_ROUTINE(view_project_point, 0x1501A764,
//                void(int16_t viewport, float x, float y, float z, Out screen_x, Out screen_y, Out depth));
//
//   fn::view_project_point(rdram, ctx, view, p.x, p.y, p.z, into(frame.at(0x10)), into(...));
//
// The call packs the words as the console's convention does (a0-a3, then
// sp+0x10...; f12/f14 where the kind says so) and goes through the routine's
// console address, so a mod's replacement or a test's fake is reached as the
// game's own code would reach it. A call with another count, an integer where
// an address or a float is declared, or an address where a float is, does not
// compile; nor does an address the routine reads handed where it writes, or
// the other way round (ptr(x) and into(x) are spelled apart).
//
// Kinds of argument words:
//   uint32_t int32_t          an integer word
//   uint16_t int16_t uint8_t int8_t
//                             an integer the routine narrows to that width
//                             (the word is the value narrowed and extended)
//   float                     a float's bits in an integer word
//   FloatReg                  a float in f12 (word 0) or f14 (word 1; only
//                             after a FloatReg word 0)
//   Ptr PtrOrNull             a console address the routine reads through
//                             (or passes on); OrNull: 0 stands for none
//   Out OutOrNull             a console address the routine writes through,
//                             spelled into(x)
// Results: void (none), an integer type (v0, narrowed), Ptr/PtrOrNull (v0, an
// address), float (f0), uint64_t (v0 high word, v1 low word).
#include <bit>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "recomp.h"

namespace game {

using vaddr = uint32_t;

// Where a call stands in the source, for the checked calls' messages: taken
// at the call by the default arguments. (The builtins rather than the
// standard's source location: the clang that builds the fuzz targets lacks it.)
struct CallPlace {
    const char* file;
    unsigned line_number;
    const char* function;

    static constexpr CallPlace current(const char* file = __builtin_FILE(), unsigned line = __builtin_LINE(),
                                       const char* function = __builtin_FUNCTION()) {
        return {file, line, function};
    }
    constexpr const char* file_name() const { return file; }
    constexpr unsigned line() const { return line_number; }
    constexpr const char* function_name() const { return function; }
};

// A console address handed to a routine: no integer becomes one unless it is
// spelled, ptr(x).
struct Address {
    vaddr value;
};
constexpr Address ptr(vaddr at) { return Address{at}; }

// A console address a routine writes through, spelled into(x): a swap of
// what it reads and where it writes does not build.
struct Into {
    vaddr value;
};
constexpr Into into(vaddr at) { return Into{at}; }

// The kinds a declaration names that are not C++ value types.
struct FloatReg {};
struct Ptr {};
struct PtrOrNull {};
struct Out {};
struct OutOrNull {};

enum class WordKind : uint8_t { u32, s32, u16, s16, u8, s8, float_bits, float_reg, ptr, ptr_or_null, out, out_or_null };
enum class ResultKind : uint8_t { none, v0, f0, v0_v1 };

inline constexpr size_t max_declared_words = 56;

// What the checked calls, the fakes of tests and messages know of a
// declaration at run time.
struct RoutineShape {
    const char* name;
    const char* signature;  // as written in the declaration
    const char* file;
    int line;
    vaddr address;
    uint8_t words;
    uint8_t float_regs;  // bit 0: word 0 travels in f12; bit 1: word 1 in f14
    ResultKind result;
    WordKind kinds[max_declared_words];
};

namespace routine_detail {

template <typename T>
inline constexpr bool integer_value = std::is_integral_v<T> || std::is_enum_v<T>;

template <typename K>
struct KindOf;
template <> struct KindOf<uint32_t> { static constexpr WordKind value = WordKind::u32; };
template <> struct KindOf<int32_t> { static constexpr WordKind value = WordKind::s32; };
template <> struct KindOf<uint16_t> { static constexpr WordKind value = WordKind::u16; };
template <> struct KindOf<int16_t> { static constexpr WordKind value = WordKind::s16; };
template <> struct KindOf<uint8_t> { static constexpr WordKind value = WordKind::u8; };
template <> struct KindOf<int8_t> { static constexpr WordKind value = WordKind::s8; };
template <> struct KindOf<float> { static constexpr WordKind value = WordKind::float_bits; };
template <> struct KindOf<FloatReg> { static constexpr WordKind value = WordKind::float_reg; };
template <> struct KindOf<Ptr> { static constexpr WordKind value = WordKind::ptr; };
template <> struct KindOf<PtrOrNull> { static constexpr WordKind value = WordKind::ptr_or_null; };
template <> struct KindOf<Out> { static constexpr WordKind value = WordKind::out; };
template <> struct KindOf<OutOrNull> { static constexpr WordKind value = WordKind::out_or_null; };

// What a caller may hand for a word of kind K, and the word it becomes.
template <typename K>
struct Arg;

template <typename K>
    requires std::is_integral_v<K>
struct Arg<K> {
    template <typename T>
        requires integer_value<T>
    constexpr Arg(T v) : word(static_cast<uint32_t>(static_cast<std::conditional_t<std::is_signed_v<K>, int32_t, uint32_t>>(
                             static_cast<K>(v)))) {}
    uint32_t word;
};

template <typename K>
    requires(std::is_same_v<K, float> || std::is_same_v<K, FloatReg>)
struct Arg<K> {
    template <typename T>
        requires std::is_floating_point_v<T>
    constexpr Arg(T v) : word(std::bit_cast<uint32_t>(static_cast<float>(v))) {}
    uint32_t word;
};

// An address word takes its own spelling only (ptr(x) read through, into(x)
// written through), and 0 only where the declaration says it may be none.
template <typename Spelling, bool may_be_null>
struct AddressArg {
    constexpr AddressArg(Spelling a) : word(a.value) {}
    constexpr AddressArg(std::nullptr_t)
        requires may_be_null
        : word(0) {}
    uint32_t word;
};
template <> struct Arg<Ptr> : AddressArg<Address, false> { using AddressArg::AddressArg; };
template <> struct Arg<PtrOrNull> : AddressArg<Address, true> { using AddressArg::AddressArg; };
template <> struct Arg<Out> : AddressArg<Into, false> { using AddressArg::AddressArg; };
template <> struct Arg<OutOrNull> : AddressArg<Into, true> { using AddressArg::AddressArg; };

template <typename R>
struct Result;
template <>
struct Result<void> {
    static constexpr ResultKind kind = ResultKind::none;
    static void read(const recomp_context*) {}
};
template <typename R>
    requires(std::is_integral_v<R> && sizeof(R) <= 4)
struct Result<R> {
    static constexpr ResultKind kind = ResultKind::v0;
    static R read(const recomp_context* ctx) { return static_cast<R>(ctx->r2); }
};
template <typename R>
    requires(std::is_integral_v<R> && sizeof(R) == 8)
struct Result<R> {
    static constexpr ResultKind kind = ResultKind::v0_v1;
    static R read(const recomp_context* ctx) {
        return static_cast<R>((static_cast<uint64_t>(static_cast<uint32_t>(ctx->r2)) << 32) |
                              static_cast<uint32_t>(ctx->r3));
    }
};
template <typename R>
    requires(std::is_same_v<R, Ptr> || std::is_same_v<R, PtrOrNull>)
struct Result<R> {
    static constexpr ResultKind kind = ResultKind::v0;
    static vaddr read(const recomp_context* ctx) { return static_cast<uint32_t>(ctx->r2); }
};
template <>
struct Result<float> {
    static constexpr ResultKind kind = ResultKind::f0;
    static float read(const recomp_context* ctx) { return ctx->f0.fl; }
};

template <typename... K>
constexpr uint8_t float_registers() {
    constexpr WordKind kinds[] = {KindOf<K>::value..., WordKind::u32};
    return static_cast<uint8_t>((kinds[0] == WordKind::float_reg ? 1 : 0) |
                                (sizeof...(K) > 1 && kinds[1] == WordKind::float_reg ? 2 : 0));
}

// The console's convention puts a float in f12 only as the first word and in
// f14 only as a second float after a first.
template <typename... K>
constexpr bool float_registers_placed() {
    constexpr WordKind kinds[] = {KindOf<K>::value..., WordKind::u32};
    for (size_t k = 0; k < sizeof...(K); k++) {
        if (kinds[k] != WordKind::float_reg) continue;
        if (k > 1 || (k == 1 && kinds[0] != WordKind::float_reg)) return false;
    }
    return true;
}

} // namespace routine_detail

// Runs the routine a declaration names with the words packed for it: a0-a3,
// sp+0x10... in a frame opened for the call, f12/f14 set by the caller. The
// debug and sanitizer builds poison the integer registers of float words and
// the words past the declaration's, and stop the program, naming both
// places, when a routine declared to give a result returns without setting
// it.
void call_declared(uint8_t* rdram, recomp_context* ctx, const RoutineShape& shape, const uint32_t* words,
                   CallPlace where);

template <vaddr Address, typename Signature>
class Routine;

template <vaddr A, typename R, typename... K>
class Routine<A, R(K...)> {
    static_assert(sizeof...(K) <= max_declared_words, "more argument words than any declaration may have");
    static_assert(routine_detail::float_registers_placed<K...>(),
                  "FloatReg is word 0 (f12) or, after a FloatReg word 0, word 1 (f14); other floats are `float` words");

public:
    static constexpr vaddr address = A;
    using Returns = decltype(routine_detail::Result<R>::read(nullptr));

    constexpr Routine(const char* name, const char* signature, const char* file, int line)
        : shape{name,
                signature,
                file,
                line,
                A,
                static_cast<uint8_t>(sizeof...(K)),
                routine_detail::float_registers<K...>(),
                routine_detail::Result<R>::kind,
                {routine_detail::KindOf<K>::value...}} {}

    Returns operator()(uint8_t* rdram, recomp_context* ctx, routine_detail::Arg<K>... args,
                       CallPlace where = CallPlace::current()) const {
        const uint32_t words[sizeof...(K) + 1] = {args.word...};
        constexpr uint8_t floats = routine_detail::float_registers<K...>();
        if constexpr ((floats & 1) != 0) ctx->f12.u32l = words[0];
        if constexpr ((floats & 2) != 0) ctx->f14.u32l = words[1];
        call_declared(rdram, ctx, shape, words, where);
        return routine_detail::Result<R>::read(ctx);
    }

    RoutineShape shape;
};

// One declaration's shape for a routine at another address: the rows of a
// table whose routines one template makes, each entered at its own address.
constexpr RoutineShape shape_at(RoutineShape shape, const char* name, vaddr address) {
    shape.name = name;
    shape.address = address;
    return shape;
}

// Checks a table row against its routine's declaration: one address.
template <typename Declaration>
consteval vaddr declared_address(vaddr row, const Declaration&) {
    if (row != Declaration::address) throw "the table enters the routine at another address than its declaration";
    return row;
}

} // namespace game

// The typed declaration game::fn::name alone, for a routine whose body has
// another name (a template's instance, a runtime replacement). Used inside
// namespace game.
#define GAME_ROUTINE_SHAPE(name, address, ...)                                                            \
    namespace fn {                                                                                        \
    inline constexpr ::game::Routine<address, __VA_ARGS__> name{#name, #__VA_ARGS__, __FILE__, __LINE__}; \
    }

// Declares a routine of namespace game (its translated-code shape) and its
// typed declaration game::fn::name. Used inside namespace game.
#define GAME_ROUTINE(name, address, ...)                        \
    RECOMP_FUNC void name(uint8_t* rdram, recomp_context* ctx); \
    GAME_ROUTINE_SHAPE(name, address, __VA_ARGS__)

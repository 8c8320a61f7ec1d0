#pragma once
// One typed declaration per game routine, beside its owner, and every call
// made through it. A declaration names each argument word in its owner's
// order with its kind, and the result:
//
//   GAME_ROUTINE(view_project_point, 0x1501A764,
//                void(int16_t viewport, float x, float y, float z, OutTo<float> screen_x, OutTo<float> screen_y,
//                     OutTo<float> depth));
//
//   fn::view_project_point(rdram, ctx, view, p.x, p.y, p.z, into(frame.at(0x10)), into(...));
//
// The call packs the words as the console's convention does (a0-a3, then
// sp+0x10...; f12/f14 where the kind says so) and goes through the routine's
// console address, so a mod's replacement or a test's fake is reached as the
// game's own code would reach it. A call with another count, an integer where
// an address or a float is declared, or an address where a float is, does not
// compile; nor does an address the routine reads handed where it writes, or
// the other way round (ptr(x) and into(x) are spelled apart): the refusal
// names the routine and the line of its declaration, then what does not fit
// ("one word too many"). Nor does a use of the result of a routine that
// gives none, refused at the call.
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
//   OutTo<What> OutToOrNull<What>
//                             the same, naming what its owner says lies
//                             behind the address (below)
//   Words                     last: any number of further words (integers,
//                             ptr(x), into(x), or one std::span of words), as
//                             the routine's data or a fixed word counts them
//   CallerRegisters           alone: a hand-written entry run on the registers
//                             and frame its caller left
// Results: void (none), an integer type (v0, narrowed), Ptr/PtrOrNull (v0, an
// address), float (f0), uint64_t (v0 high word, v1 low word).
//
// A routine handed to a helper, or one of two a call picks, is a
// RoutineOf<signature>: pick(cond, fn::a, fn::b)(rdram, ctx, ...).
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>
#include <utility>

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
// Last of a declaration's words: the further words the routine reads as its
// data or a fixed word says (an asset's path, a text's arguments), integers
// or addresses spelled ptr(x)/into(x), any number of them.
struct Words {};
// The one word of a hand-written entry into the end of a routine: it runs on
// the registers and the frame its caller left (v0, t0, ...), none of them
// set or poisoned by the call.
struct CallerRegisters {};

// The form of a record's field or of a block's elements.
enum class FieldKind : uint8_t { u8, s8, u16, s16, u32, s32, f32 };

template <typename T>
constexpr FieldKind field_kind_of() {
    if constexpr (std::is_same_v<T, float>) return FieldKind::f32;
    else if constexpr (sizeof(T) == 1) return std::is_signed_v<T> ? FieldKind::s8 : FieldKind::u8;
    else if constexpr (sizeof(T) == 2) return std::is_signed_v<T> ? FieldKind::s16 : FieldKind::u16;
    else return std::is_signed_v<T> ? FieldKind::s32 : FieldKind::u32;
}

struct FieldInfo {
    const char* name;
    uint32_t offset;
    FieldKind kind;
    uint32_t count;  // elements of an array field, 1 otherwise
};

constexpr uint32_t field_width(FieldKind k) {
    return k == FieldKind::u8 || k == FieldKind::s8 ? 1 : k == FieldKind::u16 || k == FieldKind::s16 ? 2 : 4;
}

// What lies behind an address word a routine writes through, where its
// owner names it: OutTo<float[3]> three floats, OutTo<int16_t> a halfword,
// OutTo<vaddr[2]> two address words, OutTo<ray_hit::record> a record of
// its view (game/record_view.h). A caller hands a block of at least that
// size and reads it back in those forms.
template <typename What>
struct OutTo {};
template <typename What>
struct OutToOrNull {};
// A record of a view, by its size and its fields (none given: the view
// names its fields as constants of their own): a view's `record`.
inline constexpr FieldInfo no_fields[] = {{"", 0, FieldKind::u8, 0}};
template <uint32_t Size, const auto& Fields = no_fields>
struct RecordBlock {};

// The block behind an address word, as the checks and the tests' fakes
// read it: its bytes, and its fields (one row of elements for a block of
// one form).
struct Behind {
    uint32_t bytes;
    const FieldInfo* fields;
    uint32_t field_count;
};

enum class WordKind : uint8_t { u32, s32, u16, s16, u8, s8, float_bits, float_reg, ptr, ptr_or_null, out, out_or_null };
enum class ResultKind : uint8_t { none, v0, f0, v0_v1 };
// What a call hands the routine besides its declared words.
enum class Takes : uint8_t { words, more_words, caller_registers };

inline constexpr size_t max_declared_words = 56;

// What the checked calls, the fakes of tests and messages know of a
// declaration at run time.
struct RoutineShape {
    const char* name;
    const char* signature;  // as written in the declaration
    const char* file;
    int line;
    vaddr address;
    uint8_t words;       // the declared words (for Takes::more_words, the fixed ones)
    uint8_t float_regs;  // bit 0: word 0 travels in f12; bit 1: word 1 in f14
    ResultKind result;
    Takes takes;
    WordKind kinds[max_declared_words];
    // For each word, what its declaration names behind it (OutTo), or nullptr.
    const Behind* const* behind = nullptr;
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
template <typename W> struct KindOf<OutTo<W>> { static constexpr WordKind value = WordKind::out; };
template <typename W> struct KindOf<OutToOrNull<W>> { static constexpr WordKind value = WordKind::out_or_null; };

// What a declaration names behind a word.
template <typename W>
struct BehindOf;
template <typename T>
    requires std::is_arithmetic_v<T>
struct BehindOf<T> {
    static constexpr FieldInfo rows[] = {{"", 0, field_kind_of<T>(), 1}};
    static constexpr Behind value{static_cast<uint32_t>(sizeof(T)), rows, 1};
};
// Elements of one form, as many as the call's words say: no bytes of its own.
template <typename T>
struct BehindOf<T[]> {
    static constexpr FieldInfo rows[] = {{"", 0, field_kind_of<T>(), 0}};
    static constexpr Behind value{0, rows, 1};
};
template <typename T, size_t N>
struct BehindOf<T[N]> {
    static constexpr FieldInfo rows[] = {{"", 0, field_kind_of<T>(), static_cast<uint32_t>(N)}};
    static constexpr Behind value{static_cast<uint32_t>(sizeof(T) * N), rows, 1};
};
template <uint32_t Size, const auto& Fields>
struct BehindOf<RecordBlock<Size, Fields>> {
    static constexpr Behind value{Size, Fields, static_cast<uint32_t>(std::extent_v<std::remove_reference_t<decltype(Fields)>>)};
};
template <typename K>
inline constexpr const Behind* behind_of = nullptr;
template <typename W>
inline constexpr const Behind* behind_of<OutTo<W>> = &BehindOf<W>::value;
template <typename W>
inline constexpr const Behind* behind_of<OutToOrNull<W>> = &BehindOf<W>::value;
template <typename... K>
inline constexpr const Behind* behind_list[] = {behind_of<K>..., nullptr};

template <typename K>
inline constexpr bool address_kind = std::is_same_v<K, Ptr> || std::is_same_v<K, PtrOrNull> ||
                                     std::is_same_v<K, Out> || std::is_same_v<K, OutOrNull>;
template <typename W>
inline constexpr bool address_kind<OutTo<W>> = true;
template <typename W>
inline constexpr bool address_kind<OutToOrNull<W>> = true;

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
template <typename W> struct Arg<OutTo<W>> : AddressArg<Into, false> { using AddressArg<Into, false>::AddressArg; };
template <typename W> struct Arg<OutToOrNull<W>> : AddressArg<Into, true> { using AddressArg<Into, true>::AddressArg; };

// A further word of a routine that takes Words: an integer, or an address.
template <typename T>
inline constexpr bool further_word = integer_value<T> || std::is_same_v<T, Address> || std::is_same_v<T, Into>;
template <typename T>
constexpr uint32_t further_word_of(T v) {
    if constexpr (integer_value<T>) return static_cast<uint32_t>(v);
    else return v.value;
}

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
struct Kinds {};

// A declaration's words: the fixed ones, and what the call hands besides
// (a trailing Words, or CallerRegisters alone).
template <typename Fixed, typename... Rest>
struct Split;
template <typename... F>
struct Split<Kinds<F...>> {
    using fixed = Kinds<F...>;
    static constexpr Takes takes = Takes::words;
};
template <typename... F>
struct Split<Kinds<F...>, Words> {
    using fixed = Kinds<F...>;
    static constexpr Takes takes = Takes::more_words;
};
template <>
struct Split<Kinds<>, CallerRegisters> {
    using fixed = Kinds<>;
    static constexpr Takes takes = Takes::caller_registers;
};
template <typename... F, typename K, typename... Rest>
struct Split<Kinds<F...>, K, Rest...> : Split<Kinds<F..., K>, Rest...> {};
// Split for the declarations that name Words or CallerRegisters only: the
// others' words are all fixed, with no walk through them.
template <bool special, typename... K>
struct SplitIf : Split<Kinds<>, K...> {};
template <typename... K>
struct SplitIf<false, K...> {
    using fixed = Kinds<K...>;
    static constexpr Takes takes = Takes::words;
};
template <typename... K>
using SplitOf = SplitIf<(false || ... || (std::is_same_v<K, Words> || std::is_same_v<K, CallerRegisters>)), K...>;

template <typename... K>
constexpr uint8_t float_registers(Kinds<K...>) {
    constexpr WordKind kinds[] = {KindOf<K>::value..., WordKind::u32};
    return static_cast<uint8_t>((kinds[0] == WordKind::float_reg ? 1 : 0) |
                                (sizeof...(K) > 1 && kinds[1] == WordKind::float_reg ? 2 : 0));
}

// The console's convention puts a float in f12 only as the first word and in
// f14 only as a second float after a first.
template <typename... K>
constexpr bool float_registers_placed(Kinds<K...>) {
    constexpr WordKind kinds[] = {KindOf<K>::value..., WordKind::u32};
    for (size_t k = 0; k < sizeof...(K); k++) {
        if (kinds[k] != WordKind::float_reg) continue;
        if (k > 1 || (k == 1 && kinds[0] != WordKind::float_reg)) return false;
    }
    return true;
}

template <typename... K>
constexpr RoutineShape shape_of(const char* name, const char* signature, const char* file, int line, vaddr address,
                                ResultKind result, Takes takes, Kinds<K...> kinds) {
    return {name, signature, file, line, address, static_cast<uint8_t>(sizeof...(K)), float_registers(kinds), result,
            takes, {KindOf<K>::value...}, behind_list<K...>};
}

} // namespace routine_detail

// Runs the routine a declaration names with `count` words packed for it:
// a0-a3, sp+0x10... in a frame opened for the call, f12/f14 set by the
// caller. The debug and sanitizer builds poison the integer registers of
// float words and the words past the call's, and stop the program, naming
// both places, when a routine declared to give a result returns without
// setting it.
void call_declared(uint8_t* rdram, recomp_context* ctx, const RoutineShape& shape, const uint32_t* words, size_t count,
                   CallPlace where);
// The same with the further words of a routine that takes Words apart from
// its fixed ones; a call of more words than any declaration may name stops
// the program, naming both places.
void call_declared(uint8_t* rdram, recomp_context* ctx, const RoutineShape& shape, const uint32_t* fixed,
                   size_t fixed_count, std::span<const uint32_t> further, CallPlace where);

// The context of a call, with the call's place: the place of a call whose
// last words are any number of further words is taken here.
struct PlacedContext {
    PlacedContext(recomp_context* ctx, CallPlace where = CallPlace::current()) : ctx(ctx), where(where) {}
    recomp_context* ctx;
    CallPlace where;
};

// Where a declaration made by GAME_ROUTINE refuses a call that does not fit
// it: a deleted overload of refused_by_declaration for its address, made at
// the declaration's own line, whose use names the routine
// (fn::name_declaration) and that line.
// Other declarations (a template's shape, a test's own routine) refuse
// through what does not fit alone.
template <vaddr A>
struct At {};
template <vaddr A>
void refused_by_declaration(At<A>, ...) {}

namespace routine_detail {
template <typename T>
inline constexpr bool never = false;
} // namespace routine_detail

// What a call of a routine declared to give no result gives: nothing that
// converts to a value.
struct NoResult {
    template <typename T>
    operator T() const {
        static_assert(routine_detail::never<T>, "the routine gives no result: its declaration's result is void");
        return T{};
    }
};

namespace routine_detail {

// The call of a declaration's shape: for a routine declared to give no
// result it gives `Gives` (void, or NoResult for a routine's declaration).
template <typename R, typename Fixed, Takes takes, typename Gives>
class Caller;

template <typename R, typename... K, typename Gives>
class Caller<R, Kinds<K...>, Takes::words, Gives> {
public:
    using Returns = decltype(Result<R>::read(nullptr));

    Gives operator()(uint8_t* rdram, recomp_context* ctx, Arg<K>... args,
                     CallPlace where = CallPlace::current()) const {
        const uint32_t words[sizeof...(K) + 1] = {args.word...};
        constexpr uint8_t floats = float_registers(Kinds<K...>{});
        if constexpr ((floats & 1) != 0) ctx->f12.u32l = words[0];
        if constexpr ((floats & 2) != 0) ctx->f14.u32l = words[1];
        call_declared(rdram, ctx, shape, words, sizeof...(K), where);
        if constexpr (std::is_void_v<R>) {
            return Gives();
        } else {
            return Result<R>::read(ctx);
        }
    }

    RoutineShape shape;
};

template <typename R, typename... K, typename Gives>
class Caller<R, Kinds<K...>, Takes::more_words, Gives> {
public:
    using Returns = decltype(Result<R>::read(nullptr));

    template <typename... More>
        requires(further_word<More> && ...)
    Gives operator()(uint8_t* rdram, PlacedContext placed, Arg<K>... args, More... more) const {
        const uint32_t words[sizeof...(K) + sizeof...(More) + 1] = {args.word..., further_word_of(more)...};
        return finish(rdram, placed.ctx, words, sizeof...(K) + sizeof...(More), {}, placed.where);
    }
    // The further words as one list: an argument list handed on.
    Gives operator()(uint8_t* rdram, PlacedContext placed, Arg<K>... args, std::span<const uint32_t> further) const {
        const uint32_t fixed[sizeof...(K) + 1] = {args.word...};
        return finish(rdram, placed.ctx, fixed, sizeof...(K), further, placed.where);
    }

    RoutineShape shape;

private:
    // Sets f12/f14 for the words the declaration puts there, makes the call
    // and reads the result.
    Gives finish(uint8_t* rdram, recomp_context* ctx, const uint32_t* words, size_t count,
                 std::span<const uint32_t> further, CallPlace where) const {
        constexpr uint8_t floats = float_registers(Kinds<K...>{});
        if constexpr ((floats & 1) != 0) ctx->f12.u32l = words[0];
        if constexpr ((floats & 2) != 0) ctx->f14.u32l = words[1];
        if (further.empty()) {
            call_declared(rdram, ctx, shape, words, count, where);
        } else {
            call_declared(rdram, ctx, shape, words, count, further, where);
        }
        if constexpr (std::is_void_v<R>) {
            return Gives();
        } else {
            return Result<R>::read(ctx);
        }
    }
};

template <typename R, typename Gives>
class Caller<R, Kinds<>, Takes::caller_registers, Gives> {
public:
    using Returns = decltype(Result<R>::read(nullptr));

    // Enters the routine through the function tables, as a jump to its
    // address would, with every register as the caller left it.
    Gives operator()(uint8_t* rdram, recomp_context* ctx) const {
        LOOKUP_FUNC(shape.address)(rdram, ctx);
        if constexpr (std::is_void_v<R>) {
            return Gives();
        } else {
            return Result<R>::read(ctx);
        }
    }

    RoutineShape shape;
};

// The caller of a signature, giving `Gives` where it declares no result.
template <typename Signature, typename Gives>
struct CallerOf;
template <typename R, typename... K, typename Gives>
struct CallerOf<R(K...), Gives> {
    using split = SplitOf<K...>;
    using gives = std::conditional_t<std::is_void_v<R>, Gives, decltype(Result<R>::read(nullptr))>;
    using type = Caller<R, typename split::fixed, split::takes, gives>;
};

// Why a call does not fit its declaration, for the refusal the declaration
// makes at its own line (GAME_ROUTINE).
enum class WordFault : uint8_t {
    none,
    integer_for_address,   // an integer where an address is declared: ptr(x) / into(x)
    read_for_written,      // ptr(x) where the routine writes through the word: into(x)
    written_for_read,      // into(x) where the routine reads through the word: ptr(x)
    null_for_address,      // 0 where the address may not be none
    number_for_float,      // an integer where a float is declared
    float_for_integer,     // a float where an integer is declared
    address_for_number,    // an address where a number is declared
    other,
};

template <typename K, typename G>
constexpr WordFault fault_of() {
    using T = std::remove_cvref_t<G>;
    if constexpr (std::is_constructible_v<Arg<K>, G>) {
        return WordFault::none;
    } else if constexpr (address_kind<K>) {
        if constexpr (std::is_same_v<T, std::nullptr_t>) return WordFault::null_for_address;
        else if constexpr (integer_value<T>) return WordFault::integer_for_address;
        else if constexpr (std::is_same_v<T, Address>) return WordFault::read_for_written;
        else if constexpr (std::is_same_v<T, Into>) return WordFault::written_for_read;
        else return WordFault::other;
    } else if constexpr (std::is_same_v<T, Address> || std::is_same_v<T, Into>) {
        return WordFault::address_for_number;
    } else if constexpr (std::is_same_v<K, float> || std::is_same_v<K, FloatReg>) {
        return integer_value<T> ? WordFault::number_for_float : WordFault::other;
    } else {
        return std::is_floating_point_v<T> ? WordFault::float_for_integer : WordFault::other;
    }
}

template <size_t I, typename T0, typename... T>
struct TypeAt : TypeAt<I - 1, T...> {};
template <typename T0, typename... T>
struct TypeAt<0, T0, T...> {
    using type = T0;
};

template <typename Fixed, typename... Given>
struct FirstFault;
template <typename... K, typename... Given>
struct FirstFault<Kinds<K...>, Given...> {
    template <size_t... I>
    static constexpr WordFault first(std::index_sequence<I...>) {
        const WordFault faults[] = {fault_of<K, typename TypeAt<I, Given...>::type>()..., WordFault::none};
        for (WordFault f : faults) {
            if (f != WordFault::none) return f;
        }
        return WordFault::none;
    }
    static constexpr WordFault value = first(std::make_index_sequence<sizeof...(K)>{});
};

// A call's words against its declaration's: the count, then the first word
// of another kind.
template <typename Signature, typename... Given>
struct Refusal;
template <typename R, typename... K, typename... Given>
struct Refusal<R(K...), Given...> {
    using split = SplitOf<K...>;
    template <typename... F>
    static constexpr int count(Kinds<F...>) {
        return static_cast<int>(sizeof...(F));
    }
    static constexpr int excess = static_cast<int>(sizeof...(Given)) - count(typename split::fixed{});
    static constexpr bool more = split::takes == Takes::more_words;
    static constexpr bool one_too_many = !more && excess == 1;
    static constexpr bool too_many = !more && excess > 1;
    static constexpr bool too_few = excess < 0;
    static constexpr bool counted = !one_too_many && !too_many && !too_few;
    static constexpr WordFault word = [] {
        if constexpr (counted) return FirstFault<typename split::fixed, Given...>::value;
        else return WordFault::none;
    }();
    static constexpr bool further_fault = counted && word == WordFault::none;
};

// What of a word does not fit, after the declaration's own refusal.
template <typename Fault>
void explain() {
    static_assert(!Fault::one_too_many, "one word too many");
    static_assert(!Fault::too_many, "more words than the routine takes");
    static_assert(!Fault::too_few, "fewer words than the routine takes");
    static_assert(Fault::word != WordFault::integer_for_address,
                  "an integer where the routine takes an address: ptr(x), or into(x) where it writes through it");
    static_assert(Fault::word != WordFault::read_for_written,
                  "ptr(x) where the routine writes through the address: into(x)");
    static_assert(Fault::word != WordFault::written_for_read,
                  "into(x) where the routine reads through the address: ptr(x)");
    static_assert(Fault::word != WordFault::null_for_address, "none (0) for an address that may not be none");
    static_assert(Fault::word != WordFault::number_for_float, "an integer where the routine takes a float");
    static_assert(Fault::word != WordFault::float_for_integer, "a float where the routine takes an integer");
    static_assert(Fault::word != WordFault::address_for_number, "an address where the routine takes a number");
    static_assert(!Fault::further_fault, "a further word is an integer or an address, ptr(x) or into(x)");
}

} // namespace routine_detail

template <vaddr Address, typename Signature>
class Routine;

template <vaddr A, typename R, typename... K>
class Routine<A, R(K...)> : public routine_detail::CallerOf<R(K...), NoResult>::type {
    using Split = routine_detail::SplitOf<K...>;
    static_assert(sizeof...(K) <= max_declared_words, "more argument words than any declaration may have");
    static_assert(routine_detail::float_registers_placed(typename Split::fixed{}),
                  "FloatReg is word 0 (f12) or, after a FloatReg word 0, word 1 (f14); other floats are `float` words");

public:
    using Call = typename routine_detail::CallerOf<R(K...), NoResult>::type;
    static constexpr vaddr address = A;

    constexpr Routine(const char* name, const char* signature, const char* file, int line)
        : Call{routine_detail::shape_of(name, signature, file, line, A, routine_detail::Result<R>::kind, Split::takes,
                                        typename Split::fixed{})} {}

    using Call::operator();
    // A call that does not fit the declaration: refused by the declaration
    // at its own line, then by what does not fit.
    template <typename... Given>
        requires(!requires(const Call& call, uint8_t* rdram, recomp_context* ctx, Given&&... given) {
            call(rdram, ctx, static_cast<Given&&>(given)...);
        })
    void operator()(uint8_t*, recomp_context*, Given&&...) const {
        using Fault = routine_detail::Refusal<R(K...), Given...>;
        routine_detail::explain<Fault>();
        refused_by_declaration(At<A>{}, nullptr);
    }
};

// Any declared routine of one shape, called as its declaration says and
// through its own entry in the function tables: what a helper is handed, or
// a table of handlers of one shape holds (RoutineOf<void(Ptr)> = fn::x).
template <typename Signature>
class RoutineOf : public routine_detail::CallerOf<Signature, void>::type {
    using Base = typename routine_detail::CallerOf<Signature, void>::type;

public:
    template <vaddr A>
    constexpr RoutineOf(const Routine<A, Signature>& routine) : Base{routine.shape} {}
};

// The call of one of two routines of one shape (`void(Ptr effect)` both):
// pick(first, fn::a, fn::b)(rdram, ctx, ...) calls a when first holds, else b.
template <vaddr A, vaddr B, typename Signature>
constexpr RoutineOf<Signature> pick(bool first, const Routine<A, Signature>& a, const Routine<B, Signature>& b) {
    if (first) return a;
    return b;
}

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
// namespace game. A call that does not fit it uses the deleted refuse_call
// made here, which names the routine (fn::name_declaration) and this line.
#define GAME_ROUTINE_SHAPE(name, address, ...)                                                            \
    namespace fn {                                                                                        \
    struct name##_declaration;                                                                            \
    inline constexpr ::game::Routine<address, __VA_ARGS__> name{#name, #__VA_ARGS__, __FILE__, __LINE__}; \
    }                                                                                                     \
    void refused_by_declaration(::game::At<address>, fn::name##_declaration*) = delete;

// Declares a routine of namespace game (its translated-code shape) and its
// typed declaration game::fn::name. Used inside namespace game.
#define GAME_ROUTINE(name, address, ...)                        \
    RECOMP_FUNC void name(uint8_t* rdram, recomp_context* ctx); \
    GAME_ROUTINE_SHAPE(name, address, __VA_ARGS__)

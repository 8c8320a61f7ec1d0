#pragma once
// What every game routine includes: the translated-function shape, typed
// big-endian access to console memory, calls between routines with the
// console's calling convention, and the per-subsystem function tables.
#include <cstddef>
#include <cstdint>
#include <span>

#include "game/routine.h"
#include "recomp.h"

namespace game {

// Console addresses of RAM as the game sees them (0x80000000...) are vaddr,
// declared with the routines' declarations (game/routine.h).

// Console RAM at the game's addresses (8 MiB).
inline constexpr vaddr ram_start = 0x80000000;
inline constexpr vaddr ram_end = 0x80800000;

// Whether `bytes` bytes from `at` lie in console RAM: every address the
// game's data hands a routine is checked with this before it is followed.
inline constexpr bool in_ram(vaddr at, uint32_t bytes = 1) {
    return at >= ram_start && at <= ram_end && ram_end - at >= bytes;
}

inline gpr reg_of(vaddr address) { return (gpr)(int64_t)(int32_t)address; }

// Typed reads and writes of console memory. Values are the console's
// big-endian values; the byte swizzling of the window is the forms' business.
inline uint8_t read_u8(uint8_t* rdram, vaddr a) { return MEM_BU(0, reg_of(a)); }
inline int8_t read_s8(uint8_t* rdram, vaddr a) { return MEM_B(0, reg_of(a)); }
inline uint16_t read_u16(uint8_t* rdram, vaddr a) { return MEM_HU(0, reg_of(a)); }
inline int16_t read_s16(uint8_t* rdram, vaddr a) { return MEM_H(0, reg_of(a)); }
inline uint32_t read_u32(uint8_t* rdram, vaddr a) { return MEM_WU(0, reg_of(a)); }
inline int32_t read_s32(uint8_t* rdram, vaddr a) { return MEM_W(0, reg_of(a)); }
inline uint64_t read_u64(uint8_t* rdram, vaddr a) { return LD(0, reg_of(a)); }
inline float read_f32(uint8_t* rdram, vaddr a) { return __builtin_bit_cast(float, read_u32(rdram, a)); }

inline void write_u8(uint8_t* rdram, vaddr a, uint8_t v) { MEM_BU(0, reg_of(a)) = v; }
inline void write_u16(uint8_t* rdram, vaddr a, uint16_t v) { MEM_HU(0, reg_of(a)) = v; }
inline void write_u32(uint8_t* rdram, vaddr a, uint32_t v) { MEM_WU(0, reg_of(a)) = v; }
inline void write_u64(uint8_t* rdram, vaddr a, uint64_t v) { SD(v, 0, reg_of(a)); }
inline void write_f32(uint8_t* rdram, vaddr a, float v) { write_u32(rdram, a, __builtin_bit_cast(uint32_t, v)); }

// Moves a big-endian byte stream to or from console memory.
void read_bytes(uint8_t* rdram, vaddr from, void* to, size_t count);
void write_bytes(uint8_t* rdram, vaddr to, const void* from, size_t count);

// Calls a routine the way the game's code does: the first four argument words
// in a0-a3, the rest on the console stack at sp+0x10, sp+0x14, ... in a frame
// opened below sp for the call. sp is restored afterwards; the result is v0.
// The debug and sanitizer builds give the argument registers past the call's
// words, and the poisoned_stack_words stack words after them, the value
// argument_poison(word): a callee that reads a word its caller did not pass
// reads an address outside console memory.
gpr call_function(uint8_t* rdram, recomp_context* ctx, recomp_func_t* func, const uint32_t* args, size_t count);

#ifndef NDEBUG
inline constexpr size_t poisoned_stack_words = 4;
#else
inline constexpr size_t poisoned_stack_words = 0;
#endif
// 0xDEAD0000 + 16 x the word's number: never an address in console RAM.
inline constexpr uint32_t argument_poison(size_t word) { return 0xDEAD0000u + 16u * static_cast<uint32_t>(word); }
// How far below the caller's sp a call of `count` words puts the callee's:
// a frame of home slots and the stack words (the poisoned ones included),
// 8-byte aligned; none for a call of registers only.
inline constexpr uint32_t call_frame_bytes(size_t count) {
    const size_t stack_words = (count > 4 ? count - 4 : 0) + poisoned_stack_words;
    return stack_words > 0 ? (0x10 + 4 * static_cast<uint32_t>(stack_words) + 7) & ~7u : 0;
}

template <typename... Args>
inline gpr call(uint8_t* rdram, recomp_context* ctx, recomp_func_t* func, Args... args) {
    const uint32_t words[sizeof...(Args) + 1] = {static_cast<uint32_t>(args)...};
    return call_function(rdram, ctx, func, words, sizeof...(Args));
}

// The declaration of the routine at a console address, or nullptr where no
// function table enters one there (a mod's code).
const RoutineShape* declared_routine(vaddr target);

// The target of a call known only at run time (a routine address held in
// game data), with the place of the call, for the checks below.
struct CallTarget {
    CallTarget(vaddr at, CallPlace where = CallPlace::current()) : at(at), where(where) {}
    vaddr at;
    CallPlace where;
};

// Stops the program, naming the call and the declaration, when a call whose
// target is known only at run time passes fewer words than the target's
// declaration names, or its float words in other registers than it reads
// them from.
void check_run_time_call(const recomp_context* ctx, const CallTarget& target, const uint32_t* words, size_t count,
                         uint8_t float_regs);

// Calls the routine entered for a console address held in game data, with
// these words. A routine of known address is called through its declaration
// (game::fn::name) instead; the debug and sanitizer builds check this call
// against the target's declaration.
template <typename... Args>
inline gpr call_address(uint8_t* rdram, recomp_context* ctx, CallTarget target, Args... args) {
    const uint32_t words[sizeof...(Args) + 1] = {static_cast<uint32_t>(args)...};
#ifndef NDEBUG
    check_run_time_call(ctx, target, words, sizeof...(Args), 0);
#endif
    return call_function(rdram, ctx, LOOKUP_FUNC(target.at), words, sizeof...(Args));
}

#ifndef NDEBUG
// The guards of the debug and sanitizer builds: a pattern written into bytes
// no routine may write (past a stack frame's slots, past a heap block's
// data), and the first of `bytes` from `from` that no longer holds it
// (`bytes` where all do).
void fill_guard(uint8_t* rdram, vaddr from, uint32_t bytes);
uint32_t first_broken_guard(uint8_t* rdram, vaddr from, uint32_t bytes);
// The places of the declared calls the thread is inside, innermost last.
std::span<const CallPlace> calls_in_progress();
// A source file's name from the source folder's top, for messages.
const char* source_path(const char* file);
#endif

// One routine in a subsystem's function table. rom_size is the size of its
// MIPS code where known (0 for routines the runtime supplies).
struct GameFunction {
    const char* name;
    uint32_t vram;
    uint32_t rom_size;
    recomp_func_t* func;
    const RoutineShape* shape = nullptr;  // its declaration
};

using FunctionTable = std::span<const GameFunction>;

} // namespace game

// A table row for a routine of namespace game, named once and declared
// (GAME_ROUTINE) at the row's address.
#define GAME_FUNC(name, vram, rom_size)                                                                   \
    ::game::GameFunction{#name, ::game::declared_address(vram, ::game::fn::name), rom_size, ::game::name, \
                         &::game::fn::name.shape}

// A table row for a declared routine whose body has another name
// (GAME_ROUTINE_SHAPE).
#define GAME_FUNC_BODY(name, vram, rom_size, body) \
    ::game::GameFunction{#name, ::game::declared_address(vram, ::game::fn::name), rom_size, body, &::game::fn::name.shape}

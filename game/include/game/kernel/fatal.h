#pragma once
// The run-phase word and the game's fatal errors. A pass stores its phase in
// run_phase while it works; code that cannot go on stores a fatal code there
// and calls a trap routine, which ends the game.
#include "game/kit.h"

namespace game {

inline constexpr vaddr run_phase = 0x8003C8E0;

// Bits 31-24 of run_phase: the phase; 12 marks a fatal error.
enum class RunPhase : uint8_t {
    none = 0,
    update_chars = 1,
    draw_chars = 2,
    update_dbobj = 3,
    draw_dbobj = 4,
    task = 5,
    task_exec = 6,
    effects = 7,
    update_frontend = 8,
    draw_frontend = 9,
    main_update_once_per_view = 10,
    gfx_lockup = 11,
    maincode_lockup = 12,
    deliberate_lockup = 13,
    scheduler = 14,
    audio_timer = 15,
};

// Bits 23-0 of run_phase under phase 12. The names are the message table's,
// with spaces written as underscores.
enum class FatalCode : uint32_t {
    SCHEDULER_CPU_LOCKUP = 50,
    NOT_ENOUGH_CUTSCENE_BITS,
    DODOWNLOAD_DATA_BIGGER_THAN_MEMORY_BUFFER,
    DODOWNLOAD_COMPRESSED_DATA_BIGGER_THAN_MEMORY_BUFFER,
    DODOWNLOAD_SIZE_MISMATCH,
    ZERO_SIZE_LEVEL_INFO_DOWNLOAD,
    DB_OBJECT_INIT_NOT_ENOUGH_SPACE,
    NOT_ENOUGH_MEMORY_FOR_VISIBLE_TRI,
    MOVE_THINGY_ON_OBJECT,
    OUT_OF_MEMORY_DOWNLOADING_CHARACTER_TO_HEAP,
    OUT_OF_MEMORY_DOWNLOADING_ANIMATION_TABLES,
    OUT_OF_MEMORY_DOWNLOADING_CHARACTER_INFO_TABLES,
    LIGHTING_HARDWARE_TOO_MANY_LIGHTS,
    LIGHTING_HARDWARE_WRONG_NUMBER_OF_LIGHTS,
    TOO_MANY_CHARACTERS_TO_DECOMPRESS,
    LAST_DISPLAY_LIST_NOT_FREED,
    HEAP_RAN_OUT_OF_MEMORY,
    HEAP_BLOCK_ERROR,
    HEAP_SIZE_WRONG,
    HEAP_ERROR,
    INVALID_TEXTURE_NUMBER,
    TASK_OUT_OF_GLIST,
    TASK_OUT_OF_SAFETY_BUFFER_GLIST,
    TASK_TOO_MANY_COMMANDS_FOR_GLIST_SAFETY_BUFFER,
    DB_HITPOLY_INIT_INC_MAX_TRI_SPACE,
    DB_HITPOLY_INIT_INC_MAX_TREE_SPACE,
    HITS_OUT_OF_RANGE_APD,
    HEAP_LOW_PRI_TOO_MUCH,
    SC_STACK_OVERFLOW,
    WETCHARACTER_MATRIX_INDEX_ORA,
    CHARACTERNODE_MATRIX_INDEX_ORA,
    CHARACTER_FIRE_FENNIK_MATRIX,
    ABI_LIST_ERROR,
    AUDIO_CACHE_DMA_NOT_DONE,
    AUDIO_CACHE_DMA_START_FAILED,
    EFFECTS_STACK_OVERFLOW,
    EFFECTS_STACK_UNDERFLOW,
    AUDIO_STACK_OVERFLOW,
    MALLOC_FREE_MISMATCH,
    CHAREFFECT_CORRUPTION,
    GFX_LIST_CHECK,
    // Raised for a bad display-list command; the message table has no name
    // for it.
    DISPLAY_LIST_BAD_COMMAND,
};

inline constexpr uint32_t phase_word(RunPhase phase, uint32_t detail = 0) {
    return (static_cast<uint32_t>(phase) << 24) | (detail & 0xFFFFFF);
}

inline constexpr uint32_t fatal_word(FatalCode code) {
    return phase_word(RunPhase::maincode_lockup, static_cast<uint32_t>(code));
}

// The entry of the crash message table (57 pointers and a 0 word) that names
// a run_phase value: the phase's own entry, or for a fatal code c the entry
// c - 34. The unnamed code 91 gives 57, the terminating 0 word; -1 when the
// value names nothing.
inline constexpr int crash_message_entry(uint32_t word) {
    const uint32_t phase = word >> 24;
    const uint32_t detail = word & 0xFFFFFF;
    if (phase == static_cast<uint32_t>(RunPhase::maincode_lockup) && detail >= 50 && detail <= 91) {
        return static_cast<int>(detail) - 34;
    }
    return phase <= 15 ? static_cast<int>(phase) : -1;
}

// Stores the fatal code in run_phase and calls the game segment's trap with ra
// set to the raising routine's console address, so the stop message names
// the raiser. The trap does not return in a running game; should a mod make
// it return, the raiser goes on as its console code would.
void raise_fatal(uint8_t* rdram, recomp_context* ctx, FatalCode code, vaddr raiser);

} // namespace game

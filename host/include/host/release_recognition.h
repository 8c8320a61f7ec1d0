#pragma once
// The player's own dump examined as the supported release, for a build that
// carries no release constants: its header, a chunk-table key that unpacks its
// compressed code to exactly the game's code, the words the patch rows
// replace, and routine ends where the game's function tables put them. What
// passes yields the profile (the constants, and the code images taken from
// the dump); what fails says why in one sentence.
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "host/release.h"

namespace fennik {

// A routine of the game's function tables whose MIPS size is known.
struct RoutineExtent {
    uint32_t vram = 0;
    uint32_t size = 0;
};

// How many of one code section's sized routines end as a routine does.
struct RoutineEnds {
    const char* section = "";
    uint32_t routines = 0;
    uint32_t ending = 0;
};

// The share of each section's sized routines that must end so. Not all:
// some sizes in the tables are not the routine's MIPS size (a routine whose
// translated form is empty is listed by that form's size).
inline constexpr uint32_t routine_end_percent = 90;

enum class RecognitionFault { none, header, too_short, incomplete, no_key, patch_rows, routine_ends };

struct Recognition {
    RecognitionFault fault = RecognitionFault::none;
    // For the player, on refusal: why the dump is not the release.
    std::string reason;
    // On acceptance: the constants, the code digests and both code images.
    std::shared_ptr<ReleaseProfile> profile;
};

Recognition recognise_release(std::span<const uint8_t> image, std::span<const RoutineExtent> routines);

// The keys the chunk table could be stored with: from its first word, for
// each place at or after its closing zero word where the first chunk could
// start; from its last word, for each place the last chunk could end just
// before the packed game data the header word names. Only keys whose first
// chunk then inflates to exactly one 4 KiB page are kept.
std::vector<uint32_t> chunk_key_candidates(std::span<const uint8_t> image);

// Boot section (from the image), game code (inflated, big-endian) and the
// fatal-error overlay (from the image): each routine of 8 bytes or more
// counts as ending when the word 8 bytes before its end is a jump or branch
// (its delay slot follows), allowing up to three zero words of padding after
// the delay slot, or an eret as its last word. Smaller sizes in the tables
// are a translated stand-in's, not the routine's, and are not counted.
std::array<RoutineEnds, 3> routine_ends(std::span<const uint8_t> image, std::span<const uint8_t> game_code,
                                        std::span<const RoutineExtent> routines);

// J, JAL, JR, JALR and the branches, the coprocessor-1 ones included.
bool is_jump_or_branch(uint32_t word);

} // namespace fennik

#pragma once
// A corpus of small MIPS functions that between them use every row of the
// operation tables, loops, likely branches, a jump table, calls between
// functions, through the lookup, to an import and to an event. The build
// turns it into source text (compiled into the differential test); the test
// translates it to native code and runs both on the same random state.
//
// Functions work on the argument and temporary registers, the float
// registers and a data block in console memory; they address memory only
// inside the data block and below sp.

#include <cstdint>

#include "mipsrecomp/context.h"

namespace test::mips {

inline constexpr uint32_t corpus_vram = 0x80001000;
inline constexpr uint32_t corpus_data = 0x80010000;  // 4 KiB of data the functions read and write
inline constexpr uint32_t corpus_data_size = 0x1000;
inline constexpr uint32_t corpus_base_event_index = 40;

// The branch forms corpus_conditions reads its conditions with, in turn.
inline constexpr const char* condition_branches[] = {"bc1t", "bc1tl", "bc1f", "bc1fl"};

// One code section with the corpus's functions, named as in the text, the
// import "corpus_add_ten" (import 0) and one event.
void build_live_corpus(mipsrecomp::Context& context);

}  // namespace test::mips

#pragma once
// Translation of one function of a context into generator operations: the
// driver decodes and analyses the function, places labels and walks its
// instructions; each instruction, with its delay slot, becomes calls on the
// generator. Written once, instantiated per generator class (the abstract
// Generator here; the native and source-text generators instantiate their
// own from translate_impl.h). Errors are printed to standard error.

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <vector>

#include "mipsrecomp/context.h"
#include "mipsrecomp/generator.h"

namespace mipsrecomp {

enum class JalTargetResult : uint8_t {
    NoFunction = 0,
    Found = 1,   // function_index is set
    Static = 2,  // inside the calling section, but no function of it starts there
    Ambiguous = 3,  // several candidates, or every call goes through the lookup
};

// The function a call to `vram` from `section_index` reaches. Functions of
// relocatable sections are never found from another section.
JalTargetResult find_function_by_vram(const Context& context, uint16_t section_index, uint32_t vram,
                                      size_t& function_index);

// One list per section index receives the addresses `jal` reaches inside a
// section where no function starts; a section without a list gets none.
using StaticFunctionLists = std::vector<std::vector<uint32_t>>;

// Translates the whole function; false after a message, and then without
// generate_function_end. `text` receives the indentation between the
// generator's statements (its error state is reset on failure).
// `tag_reference_relocations` marks immediates relocated against the game's
// sections as such in the operands.
template <class G>
bool drive_live_recompile(G& generator, const Context& context, size_t function_index, std::ostream& text,
                          StaticFunctionLists& static_functions, bool tag_reference_relocations);

extern template bool drive_live_recompile<Generator>(Generator&, const Context&, size_t, std::ostream&,
                                                     StaticFunctionLists&, bool);

}  // namespace mipsrecomp

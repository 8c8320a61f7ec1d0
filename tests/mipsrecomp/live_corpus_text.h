#pragma once
// What the corpus's source text needs beyond recomp.h: the import and the
// event entry it calls (the native code calls the same ones), and the table
// of its functions.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "recomp.h"

namespace corpus_text {

extern uint32_t base_event_index;
void recomp_trigger_event(uint8_t* rdram, recomp_context* ctx, uint32_t event_index);
void corpus_add_ten(uint8_t* rdram, recomp_context* ctx);
// What the event and the import saw, in call order.
std::vector<std::string>& calls();

// The corpus's functions in context order.
extern recomp_func_t* const functions[];
extern const size_t function_count;

}  // namespace corpus_text

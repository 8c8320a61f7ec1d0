#pragma once
// Reads the audio command list back as text, one line per command, so that
// tests compare lists as readable goldens. Numbers are upper-case hex:
//   gain 4E0 x8 f223C         apply_gain: buffer, integer, fraction
//   adpcm 330000 f1 n170 a3 o170   decode: state, flags, bytes, align, output
//   clear 4E0 2E0             clear_buffer: at, bytes
//   envmix 7FFF 330200 / envmix 330200   envelope mix with and without init
//   load 0 170 300000         load_buffer: dmem, bytes, RAM
//   resample 330100 first1 p8000 i170 s0
//   save 0 2E0 300000         save_buffer: dmem, bytes, RAM
//   volume 6 7FFF 7FFC 0      set_volume: which, volume, high and low halves
//   move 170 0 170            move_buffer: from, to, bytes
//   book 20 300000            load_codebook: bytes, RAM
//   mix 7FFF 7C0 650          mix: gain, from, to
//   interleave
//   filter 0 4E0 0 300000     pole_filter: flags, low half, top byte, state
//   loop 300000               set_loop
#include <string>
#include <vector>

#include "game/kit.h"

namespace audio_test {

std::string describe(uint32_t w0, uint32_t w1);
// The commands in [from, to).
std::vector<std::string> commands(uint8_t* rdram, game::vaddr from, game::vaddr to);
// Each command's first word (its name).
std::vector<std::string> names(const std::vector<std::string>& commands);
std::string hex(uint32_t value);

} // namespace audio_test

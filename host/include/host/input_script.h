#pragma once
// The scripted input of automated runs: FENNIK_INPUT_SCRIPT holds entries
// "start:input", "start:input:duration" or "start:input:duration:room",
// separated by commas, where input is a button word in hexadecimal or one
// stick value ("x=", "y=", "rx=", "ry="), and room (hexadecimal) keeps the
// entry to the time the game is in that room (the room last entered), so
// that presses a room waits for stop once it has taken them. A start
// written "+T" with a room counts T seconds from the game's entry into that
// room (the last one), not from the run's start. Read once at set-up;
// player 0's reads apply the entries active at the game time of the read.
#include <cstdint>
#include <string_view>
#include <vector>

namespace fennik {

struct ScriptedInput {
    double start = 0.0;    // seconds of game time
    double duration = 0.2; // seconds
    uint16_t buttons = 0;
    float x = 0.0f, y = 0.0f, rx = 0.0f, ry = 0.0f;
    int32_t room = -1;     // -1: in every room
    bool from_entry = false;  // start counts from the entry into room
};

// Pieces without ":" are skipped; a number that does not parse reads 0.
std::vector<ScriptedInput> parse_input_script(std::string_view text);
void load_input_script();
const std::vector<ScriptedInput>& input_script();

// Player 0's read at game time `t`: hands the right-stick sums to the
// free camera, ORs the active entries' buttons in and replaces the stick by
// their non-zero values, printing one "[input]" line when an entry starts.
void apply_input_script(double t, uint16_t* buttons, float* x, float* y);

// While a script drives the pad, prints "[rumble] <t>s: port <n> on" (or
// "off") each time the game turns a port's Rumble Pak on or off, so that an
// unattended run shows what a player's pad would have felt.
void note_scripted_rumble(uint32_t port, bool on);

// Tests only.
void set_input_script(std::vector<ScriptedInput> script);

} // namespace fennik

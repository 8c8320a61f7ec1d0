/*
 * Copies match options between the live option bytes and a preset in the save data. Loading and
 * storing find the preset through the chosen kind's rule set and walk the same field tables, so a
 * field added there goes both ways. Kinds with the same rule set therefore share one preset.
 * Loading ends by validating the set-up, storing by asking for the settings to be saved.
 */
#include "game/menus/frontend.h"
#include "game/menus/match.h"
#include "game/kit.h"
#include "game/framework/save_records.h"

namespace game {

namespace m = match;

namespace {

constexpr vaddr settings_block = 0x80082BBC;  // word: the save data's preset block
// Presets lie back to back, so rule set 3 starts 30 bytes into the block.
constexpr uint32_t preset_size = 10, rule_sets = 10;
constexpr uint32_t lives = 1, time_limit = 2, side_rule = 3, flag_rule = 4, own_first = 5, own_second = 6,
                   extra = 8, kill_target = 9;
constexpr uint8_t max_side_rule = 4;

// Each preset field and the option it holds, for every rule set.
struct Field {
    uint32_t preset;
    uint32_t option;
};
constexpr Field shared_fields[] = {{lives, m::opt_lives},        {time_limit, m::opt_time_limit},
                                   {side_rule, m::opt_side_rule}, {flag_rule, m::opt_flag_rule},
                                   {extra, 0x16},                 {kill_target, m::opt_kill_target}};

// The rule set's own two options (-1 none).
struct OwnOptions {
    int32_t first, second;
};
// The position in the table is the rule set number, so the order must not change. For rule set 1,
// preset byte 5 goes with option 0x0D and byte 6 with the partners option.
constexpr OwnOptions own_options[rule_sets] = {
    {m::opt_score_target, -1}, {0x0D, m::opt_partners}, {0x0D, m::opt_partners}, {-1, -1}, {-1, -1},
    {m::opt_team_target, -1},  {-1, -1},                {m::opt_team_target, -1}, {7, m::opt_extra_rule},
    {7, m::opt_extra_rule},
};

// The preset of the chosen kind's rule set, or 0 when there is none.
vaddr preset_of(uint8_t* rdram, uint32_t* rule_set) {
    const vaddr block = read_u32(rdram, settings_block);
    *rule_set = read_u8(rdram, match_kind_record(rdram) + m::kind_rule_set);
    // The range check also protects own_options, which the callers index with the same number.
    // Both callers do nothing on a result of 0.
    if (block == 0 || *rule_set >= rule_sets) return 0;
    return block + preset_size * *rule_set;
}

} // namespace

RECOMP_FUNC void setup_preset_load(uint8_t* rdram, recomp_context* ctx) {
    uint32_t r = 0;
    const vaddr preset = preset_of(rdram, &r);
    if (preset == 0) return;
    // Out-of-range values are corrected in the preset itself before the copy, so preset and
    // options agree: a side rule of 9 becomes 4, and lives of 0 or below become 1.
    if (read_u8(rdram, preset + side_rule) > max_side_rule) write_u8(rdram, preset + side_rule, max_side_rule);
    if (read_s8(rdram, preset + lives) <= 0) write_u8(rdram, preset + lives, 1);
    for (const Field& f : shared_fields) write_u8(rdram, match_option(f.option), read_u8(rdram, preset + f.preset));
    write_u8(rdram, match_option(m::opt_view_switch), 0);
    const OwnOptions own = own_options[r];
    if (own.first >= 0) write_u8(rdram, match_option(own.first), read_u8(rdram, preset + own_first));
    if (own.second >= 0) write_u8(rdram, match_option(own.second), read_u8(rdram, preset + own_second));
    // These fixed values replace what the shared fields just copied, so they must come after that
    // loop. Rule sets 8 and 9 get flag rule 1 and time limit 2 whatever their preset holds.
    if (r == 5) write_u8(rdram, match_option(m::opt_flag_rule), 0);
    if (r == 8 || r == 9) {
        write_u8(rdram, match_option(m::opt_flag_rule), 1);
        write_u8(rdram, match_option(m::opt_time_limit), 2);
    }
    fn::frontend_setup_validate(rdram, ctx);
}

// The reverse of the load. Byte 0 is cleared, and the bytes for own options the rule set lacks
// keep their old values.
RECOMP_FUNC void func_151E2404(uint8_t* rdram, recomp_context* ctx) {
    uint32_t r = 0;
    const vaddr preset = preset_of(rdram, &r);
    if (preset == 0) return;
    write_u8(rdram, preset, 0);
    for (const Field& f : shared_fields) write_u8(rdram, preset + f.preset, read_u8(rdram, match_option(f.option)));
    const OwnOptions own = own_options[r];
    if (own.first >= 0) write_u8(rdram, preset + own_first, read_u8(rdram, match_option(own.first)));
    if (own.second >= 0) write_u8(rdram, preset + own_second, read_u8(rdram, match_option(own.second)));
    fn::mode_settings_save_request(rdram, ctx);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(setup_preset_load, 0x151E22BC, 0),
    GAME_FUNC(func_151E2404, 0x151E2404, 0),
};
} // namespace

extern const FunctionTable setup_preset_functions = functions;

} // namespace game

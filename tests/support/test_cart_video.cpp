// The game data the video set-up hands the console: its two video-mode
// records (one per television type), made up for the game's 292 x 216
// picture of 16-bit pixels. Without them every register the retrace
// publishes is 0, and the window shows nothing of the game.
#include "game/kernel/scheduler.h"
#include "support/test_cartridge.h"

namespace test {

void plant_video_modes(uint8_t* rdram) {
    namespace v = test_cart::video;
    for (const game::vaddr mode : {game::sched::video_mode, game::sched::video_mode_second}) {
        const uint32_t words[] = {v::mode_type, v::control, v::width,   v::burst,   v::v_sync, v::h_sync, v::leap,
                                  v::h_start,   v::x_scale, 0,          v::origin,  v::y_scale, v::v_start,
                                  v::v_burst,   v::v_intr,  v::origin,  v::y_scale, v::v_start, v::v_burst, v::v_intr};
        for (uint32_t i = 0; i < std::size(words); i++) game::write_u32(rdram, mode + 4 * i, words[i]);
    }
}

} // namespace test

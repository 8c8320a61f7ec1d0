#include "recomp/game_thread.h"

#include "game_registry.h"
#include "osemu/thread_report.h"
#include "recomp.h"

namespace recomp {

void run_game_thread_entry(uint8_t* rdram, uint32_t vram, uint64_t stack_pointer, uint64_t argument) {
    recomp_context context{};
    context.r29 = stack_pointer;
    context.r4 = argument;
    // FR clear: the odd single-precision registers are the high halves of the even ones.
    context.f_odd = &context.f0.u32h;
    context.fr_mode = 0;
    // The started game is kept after a quit, so threads made then still get
    // the game's own set-up.
    if (const GameEntry* game = running_game(); game != nullptr && game->thread_init_callback != nullptr) {
        game->thread_init_callback(rdram, &context);
    }
    // The context dies with this frame, however the thread function ends.
    struct Recorded {
        explicit Recorded(recomp_context* context) { osemu::set_thread_recomp_context(context); }
        ~Recorded() { osemu::set_thread_recomp_context(nullptr); }
    } recorded(&context);
    get_function(vram)(rdram, &context);
}

} // namespace recomp

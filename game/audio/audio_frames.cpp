/*
 * Builds one frame of sound: it queues the previous frame's samples for output, chooses how many
 * samples to make now, has the synthesizer write a command list for them, and sends that list to
 * the scheduler as an audio task. Sound therefore plays one frame after it is built. The hold
 * counter and the list index carry over from call to call.
 */
#include "game/audio/audio_frames.h"

#include "game/audio/names.h"
#include "game/frame.h"
#include "game/kernel/scheduler.h"
#include "game/audio/data_cache.h"
#include "game/audio/sample_dma.h"
#include "game/audio/synthesizer.h"
#include "game/sections/console_library.h"
#include "recomp/console_library.h"

namespace game {

using namespace audio;
namespace frame_rec = audio_frame_record;

namespace {

constexpr uint32_t chunk = 184;
constexpr uint32_t boundary = 0x2000;
constexpr uint32_t boundary_shift = 16;
constexpr uint32_t message_blocking = 1;

// The words of a frame's scheduler task and audio task; the rest keep what
// the block held.
struct TaskWord {
    uint32_t offset, value;
};
constexpr uint32_t os_task_type_audio = 2;
constexpr TaskWord fixed_task_words[] = {
    {0x00, 0},
    {0x0C, 2},
    {0x10, 0},
    {0x18 + 0x00, os_task_type_audio},
    {0x18 + 0x04, 0},
    {0x18 + 0x08, 0x100290D0},  // boot microcode
    {0x18 + 0x0C, 0xD0},
    {0x18 + 0x10, 0x100291A0},  // audio microcode
    {0x18 + 0x18, 0x8002C960},  // its data image
    {0x18 + 0x1C, 0x800},
    {0x18 + 0x38, 0},  // yield data
    {0x18 + 0x3C, 0x400},
    {0x58, audio_at::audio_task_done_queue},
};
constexpr uint32_t os_task_data = 0x18 + 0x30, os_task_data_size = 0x18 + 0x34, task_reply = 0x5C;

} // namespace

namespace audio {

// Rate 22050 with multiplier 1 gives 735, which lies in the fourth chunk, so the sizes are 736,
// 552 and 820.
FrameSizes frame_sizes(uint32_t rate, uint32_t multiplier) {
    const float x = static_cast<float>(multiplier) * static_cast<float>(rate) / 30.0f;
    uint32_t n = static_cast<uint32_t>(x);
    if (static_cast<float>(n) < x) n++;
    // The chunk is added even to an exact multiple.
    const uint32_t normal = n / chunk * chunk + chunk;
    return {normal, normal - chunk, normal + 84};
}

} // namespace audio

RECOMP_FUNC void audio_frame_build(uint8_t* rdram, recomp_context* ctx) {
    const vaddr frame = U32(ctx->r4);
    const vaddr previous = U32(ctx->r5);
    // The synthesizer gets the physical address, while the frame record keeps the virtual one.
    uint32_t out = U32(fn::virtual_to_physical_recomp(rdram, ctx, load(rdram, frame, frame_rec::buffer)));
    fn::sample_dma_new_frame(rdram, ctx);
    fn::audio_data_service(rdram, ctx);

    ai_get_length_recomp(rdram, ctx);
    // A sample pair takes 4 bytes, so this counts pairs still waiting, read before the previous
    // frame is queued.
    const uint32_t left = U32(ctx->r2) / 4;
    if (previous != 0) {
        fn::ai_set_next_buffer_recomp(rdram, ctx, ptr(load(rdram, previous, frame_rec::output)),
                                      static_cast<uint32_t>(load(rdram, previous, frame_rec::samples) * 4));
    }

    const uint8_t hold = read_u8(rdram, audio_at::audio_frame_hold);
    uint32_t count;
    // A reduced frame lets a backlog drain. The hold of 2 then forces two normal frames, counting
    // 2, 1, 0, before another can be reduced.
    if (left > frame_catch_up_threshold && hold == 0) {
        count = read_u32(rdram, audio_at::audio_frame_reduced);
        write_u8(rdram, audio_at::audio_frame_hold, 2);
    } else {
        count = read_u32(rdram, audio_at::audio_frame_normal);
        if (hold != 0) write_u8(rdram, audio_at::audio_frame_hold, hold - 1);
    }
    store(rdram, frame, frame_rec::samples, static_cast<int16_t>(count));

    // A buffer ending exactly on an 8 KiB boundary is moved 16 bytes on.
    const vaddr buffer = load(rdram, frame, frame_rec::buffer);
    // 736 samples take 0xB80 bytes: from 0x101480 they end at 0x102000, so the start moves to
    // 0x101490. Record and physical address must move together, and the buffer needs 16 spare
    // bytes.
    const bool on_boundary = (out + count * 4) % boundary == 0;
    store(rdram, frame, frame_rec::output, on_boundary ? buffer + boundary_shift : buffer);
    if (on_boundary) out += boundary_shift;

    const uint32_t index = read_u32(rdram, audio_at::audio_list_index);
    const vaddr list = read_u32(rdram, audio_at::audio_command_lists + 4 * index);
    const StackFrame locals(rdram, ctx, 8);
    const vaddr commands = locals.at(0);
    write_u32(rdram, commands, 0);
    const vaddr end = U32(fn::synth_frame_build(rdram, ctx, into(list), into(commands), out, count));
    // With no commands nothing is sent, and the list index stays, so the next call reuses this
    // list.
    if (read_u32(rdram, commands) == 0) {
        ctx->r2 = 0;
        return;
    }

    const vaddr task = frame + frame_rec::task;
    for (const TaskWord& w : fixed_task_words) write_u32(rdram, task + w.offset, w.value);
    write_u32(rdram, task + os_task_data, list);
    write_u32(rdram, task + os_task_data_size, ((end - list) >> 3) << 3);
    write_u32(rdram, task + task_reply, frame + frame_rec::done_type);
    // The signal processor reads main memory, not the CPU cache, so the list and task must be
    // written back before the message goes out.
    fn::dcache_writeback_all_recomp(rdram, ctx);
    fn::message_send_recomp(rdram, ctx, into(sched::audio_queue), task, message_blocking);
    // The two lists alternate, so the next frame does not overwrite the one just sent.
    write_u32(rdram, audio_at::audio_list_index, index ^ 1);
    ctx->r2 = 1;
}

} // namespace game

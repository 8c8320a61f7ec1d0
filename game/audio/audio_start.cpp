/*
 * Brings the audio system up and then runs its thread. sound_init makes the audio heap, fills a
 * synthesizer config on the console stack and passes it to audio_start, which completes it, makes
 * the synthesizer and takes the DMA buffers, command lists and frame records from the same heap
 * before starting the thread. Back in sound_init, the bank and sequence table are loaded and the
 * sequence and sound players are made over them. From then on audio_thread_main wakes on retrace
 * messages, builds a frame on every second one, and closes audio on a reset or stop message.
 */
#include "game/audio/audio_start.h"

#include "game/audio/audio_frames.h"
#include "game/audio/audio_heap.h"
#include "game/audio/data_cache.h"
#include "game/audio/names.h"
#include "game/audio/output_modes.h"
#include "game/audio/records.h"
#include "game/audio/sample_dma.h"
#include "game/audio/sequence_player.h"
#include "game/audio/sound_player.h"
#include "game/audio/speech.h"
#include "game/audio/synthesizer.h"
#include "game/frame.h"
#include "game/framework/asset_tree.h"
#include "game/kernel/cart_reads.h"
#include "game/kernel/fatal.h"
#include "game/kernel/heap.h"
#include "game/kernel/reset.h"
#include "game/kernel/scheduler.h"
#include "game/dialogue/speech.h"
#include "game/framework/room_resets.h"
#include "game/hud/message_ring.h"
#include "game/kernel/standard_library.h"
#include "game/sections/console_library.h"

namespace game {

using namespace audio;
namespace frame_rec = audio_frame_record;

namespace {

// The sound bank asset: the bank file, the instrument and sound records,
// the samples, the sequence table.
constexpr uint32_t bank_dir = 23;
enum BankPart : uint32_t { bank_file = 0, bank_records = 1, bank_samples = 2, sequence_table = 3 };

// 253,952 bytes, shared by the synthesizer, the players, the DMA buffers, the command lists and
// the frame records. Raising any of the counts or sizes below takes from the same total.
constexpr uint32_t audio_heap_size = 0x3E000;
// Two effect lists lie back to back, 264 bytes for bus 0 and 264 for bus 1, so the second starts
// at byte 264. The size must stay a multiple of 4, as audio_start copies it word by word.
constexpr uint32_t fx_params_size = 528, fx_params_bus1 = 264;
constexpr uint32_t message_blocking = 1;

// The queues the start makes, in its order.
struct Queue {
    // Both are console addresses: the queue record and the storage behind it, which must have room
    // for count messages.
    vaddr queue, slots;
    uint32_t count;
};
// A queue's slots and its count must agree with the storage laid out at these addresses.
// audio_thread_main receives from the first two.
constexpr Queue start_queues[] = {
    {audio_at::audio_task_done_queue, audio_at::audio_task_done_slots, 8},
    {audio_at::audio_thread_queue, audio_at::audio_thread_queue_slots, 8},
    {audio_at::sample_dma_queue, audio_at::sample_dma_queue_slots, 32},
    {audio_at::audio_data_queue, audio_at::audio_data_queue_slots, 40},
};

// Retrace messages of the scheduler, and the two that end the thread.
constexpr uint16_t message_retrace = 1, message_reset = 4, message_stop = 10;
// The counter in audio_thread_main runs 0, 1, 2 and turns back to 0 at this value, so retraces 1,
// 3 and 5 try to build a frame while 2 and 4 only count.
constexpr uint32_t retraces_per_frame = 2;

// Finds where a part of the bank lies on the cartridge without loading it; load_sequence_table
// reads from the returned address, and the relocate calls use it as a base.
vaddr bank_asset(uint8_t* rdram, recomp_context* ctx, BankPart part) {
    return U32(fn::asset_find(rdram, ctx, nullptr, 2u, bank_dir, uint32_t{part}));
}

// Every start-up block comes from the audio heap, which has no room to
// spare: a block that does not fit stops the game with a heap message
// rather than leaving a record at address 0. Returns 0 only when a mod
// made the trap return; the caller then gives up the start.
vaddr start_block(uint8_t* rdram, recomp_context* ctx, vaddr heap, uint32_t size, vaddr raiser) {
    const vaddr block = U32(fn::audio_heap_alloc(rdram, ctx, 0u, 0u, into(heap), 1u, size));
    if (block == 0) raise_fatal(rdram, ctx, FatalCode::HEAP_RAN_OUT_OF_MEMORY, raiser);
    return block;
}

// Links count records of the given size in address order.
void chain(uint8_t* rdram, vaddr first, uint32_t size, uint32_t count) {
    // Three records of 16 bytes at 0x1000 get next links 0x1010, 0x1020, 0 and prev links 0,
    // 0x1000, 0x1010. Only the two link fields are written, so clearing the records has to come
    // before this and filling other fields may come after.
    for (uint32_t i = 0; i < count; i++) {
        const vaddr r = first + size * i;
        store(rdram, r, link::next, i + 1 < count ? r + size : 0);
        store(rdram, r, link::prev, i > 0 ? r - size : 0);
    }
}

// Returns false as soon as a block is missing, and audio_start then returns before it creates the
// thread that would use these records. The table filled here is the one audio_thread_main indexes
// with the frame counter.
bool make_frame_records(uint8_t* rdram, recomp_context* ctx, vaddr heap, uint32_t largest) {
    for (uint32_t i = 0; i < frame_rec::count; i++) {
        const vaddr r = start_block(rdram, ctx, heap, frame_rec::size, fn::audio_start.address);
        if (r == 0) return false;
        write_u32(rdram, audio_at::audio_frame_records + 4 * i, r);
        store(rdram, r, frame_rec::done_type, 2);
        store(rdram, r, frame_rec::self, r);
        // Sized by the largest frame at 4 bytes a sample, so a frame of any length audio_start
        // stores fits: a largest frame of 700 samples would take 2,800 bytes.
        const vaddr buffer = start_block(rdram, ctx, heap, largest * 4, fn::audio_start.address);
        if (buffer == 0) return false;
        store(rdram, r, frame_rec::buffer, buffer);
    }
    return true;
}

// The sequence table: its count, then (offset, length) per sequence; the
// offsets become cartridge addresses. The size table takes each length
// made even; slots past the table's count read 0.
void load_sequence_table(uint8_t* rdram, recomp_context* ctx) {
    const vaddr rom = bank_asset(rdram, ctx, sequence_table);
    // The table's size depends on its own count, so its first 16 bytes go into a short-lived block
    // first, just to read the halfword at offset 2.
    const vaddr head = heap::alloc(rdram, ctx, {16, heap::Owner::level, heap::Align::mode2});
    fn::rom_read_chunked(rdram, ctx, rom, into(head), 16u);
    const int16_t stored_count = read_s16(rdram, head + 2);
    heap::free(rdram, ctx, head);
    const uint32_t count = stored_count < 0 ? 0 : static_cast<uint32_t>(stored_count);
    // The read is whole 16-byte pieces; a block of mode 2 is rounded up to
    // whole 16 bytes, so it holds them.
    const uint32_t bytes = count * 8 + 4;
    const vaddr table = heap::alloc(rdram, ctx, {bytes, heap::Owner::permanent, heap::Align::mode2});
    write_u32(rdram, audio_at::seq_table, table);
    // The whole table is read again from its start, head included. With 100 sequences, bytes is
    // 804 and the read is rounded up to 816.
    fn::rom_read_chunked(rdram, ctx, rom, into(table), (bytes + 15) & ~15u);
    fn::seq_file_relocate(rdram, ctx, into(table), rom);
    for (uint32_t i = 0; i < sequence_slots; i++) {
        // The offset and length pairs start after the 4-byte head, so sequence 2 has its offset at
        // byte 20 and its length at byte 24. The loop runs over the slots, not the count, so that
        // unused slots are cleared too.
        const uint32_t length = i < count ? read_u32(rdram, table + 4 + 8 * i + 4) : 0;
        // A length of 1,001 is stored as 1,002, and 1,000 stays. Entries are halfwords, which
        // bounds an even length at 65,534.
        write_u16(rdram, audio_at::seq_lengths + 2 * i, static_cast<uint16_t>(length + (length & 1)));
    }
}

// The file is loaded whole into a permanent block of its exact asset size. Relocation comes after
// the load, since it works on the loaded bytes, and before the return, since sound_init reads the
// bank's address out of the file's second word. The samples and records are passed on as cartridge
// addresses and are not loaded here.
vaddr load_bank_file(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t size = U32(fn::asset_size(rdram, ctx, 2u, bank_dir, uint32_t{bank_file}));
    const vaddr file = heap::alloc(rdram, ctx, {size, heap::Owner::permanent, heap::Align::mode2});
    fn::asset_load_to(rdram, ctx, into(file), size, 2u, bank_dir, uint32_t{bank_file});
    const vaddr samples = bank_asset(rdram, ctx, bank_samples);
    const vaddr records = bank_asset(rdram, ctx, bank_records);
    fn::bank_file_relocate(rdram, ctx, into(file), samples, records);
    return file;
}

// One config on the console stack serves all three players. Its voice limit of 44 matches the
// voice count sound_init gives the synthesizer.
void make_sequence_players(uint8_t* rdram, recomp_context* ctx, vaddr heap, vaddr bank) {
    const StackFrame frame(rdram, ctx, 0x20);
    const vaddr config = frame.at(0);
    store(rdram, config, seq_player_config::max_voices, 44);
    store(rdram, config, seq_player_config::max_events, 104);
    store(rdram, config, seq_player_config::channel_count, 16);
    store(rdram, config, seq_player_config::debug_flags, 0);
    store(rdram, config, seq_player_config::heap, heap);
    // Gets the config with the heap already stored in it, and runs before the first player is made
    // from that same config.
    fn::osc_pool_setup(rdram, ctx, into(config), 88u);
    for (uint32_t slot = 0; slot < 3; slot++) {
        // Sequence 0 is a real entry of the sequence table, so an empty slot is marked 0xFFFF
        // instead, with buffer address 0.
        write_u16(rdram, audio_at::seq_slot_loaded + 2 * slot, 0xFFFF);
        write_u32(rdram, audio_at::seq_slot_buffers + 4 * slot, 0);
        const vaddr player = start_block(rdram, ctx, heap, 144, fn::sound_init.address);
        if (player == 0) return;
        write_u32(rdram, audio_at::music_players + 4 * slot, player);
        fn::seqplayer_new(rdram, ctx, into(player), ptr(config));
        // The bank comes from the relocated bank file, which is why sound_init loads that file
        // before it makes the players.
        call(rdram, ctx, sequence_player_set_bank, player, bank);
    }
}

// The sample base is the same cartridge address the synthesizer config got as sample_rom_base. The
// config is 0x16 bytes in a 0x18-byte frame and is there just for the length of the call.
void make_sound_player(uint8_t* rdram, recomp_context* ctx, vaddr heap, vaddr sample_base) {
    const StackFrame frame(rdram, ctx, 0x18);
    const vaddr config = frame.at(0);
    write_u32(rdram, config + 0x00, 64);  // sound states
    write_u32(rdram, config + 0x04, 64);  // event items
    write_u32(rdram, config + 0x08, 20);  // sounds holding a voice at once
    write_u32(rdram, config + 0x0C, heap);
    write_u32(rdram, config + 0x10, sample_base);
    write_u16(rdram, config + 0x14, 8);  // volume groups
    fn::sound_player_new(rdram, ctx, ptr(config));
}

} // namespace

// The order of the calls carries the dependencies: the heap before anything that allocates from
// it, audio_start before the players, and the bank file before the players that are given its
// bank. The audio thread is already started when the bank is loaded.
RECOMP_FUNC void sound_init(uint8_t* rdram, recomp_context* ctx) {
    const vaddr heap = audio_at::audio_heap;
    fn::audio_heap_init(rdram, ctx, into(heap), audio_at::audio_heap_base, audio_heap_size);
    {
        // The output record is three words at 0x3C, which end exactly at the frame's 0x48 bytes;
        // the config must fit below 0x3C. The inner scope gives the stack space back before the
        // loading begins.
        const StackFrame frame(rdram, ctx, 0x48);
        const vaddr config = frame.at(0), output = frame.at(0x3C);
        // Stack memory holds whatever was there before, so the config is cleared first: a field
        // that neither this function nor audio_start sets then reads 0.
        for (uint32_t a = config; a < config + synth_config::size; a += 4) write_u32(rdram, a, 0);
        write_u32(rdram, config + 0x00, 44);  // voices
        store(rdram, config, synth_config::max_pvoices, 40);
        store(rdram, config, synth_config::max_updates, 64);
        store(rdram, config, synth_config::fx_bus_count, 2);
        store(rdram, config, synth_config::sample_rom_base, bank_asset(rdram, ctx, bank_samples));
        store(rdram, config, synth_config::heap, heap);
        store(rdram, config, synth_config::fx_type[0], 6);
        store(rdram, config, synth_config::fx_type[1], 6);
        // audio_start reads these three words by offset: the rate to ask for, the second argument
        // of frame_sizes, and the number of commands a list can hold.
        write_u32(rdram, output + 0, output_rate);
        write_u32(rdram, output + 4, 1);
        write_u32(rdram, output + 8, list_capacity);
        fn::audio_start(rdram, ctx, into(config), audio_thread_priority, ptr(output));
    }
    const vaddr file = load_bank_file(rdram, ctx);
    const vaddr bank = read_u32(rdram, file + 4);
    write_u32(rdram, audio_at::sound_bank, bank);
    load_sequence_table(rdram, ctx);
    make_sequence_players(rdram, ctx, heap, bank);
    make_sound_player(rdram, ctx, heap, bank_asset(rdram, ctx, bank_samples));
    // The output and bus modes are set once the synthesizer exists. Buses 0 and 1 are the two
    // counted in fx_bus_count.
    fn::audio_output_mode_set(rdram, ctx, 4u);
    fn::fx_bus_set_mode(rdram, ctx, 0u, 2u);
    fn::fx_bus_set_mode(rdram, ctx, 1u, 2u);
}

// Takes the config, the thread priority and the output record in r4 to r6, and completes the
// caller's config in place. When a block cannot be had it returns early, which leaves
// audio_started unset here and no thread created.
RECOMP_FUNC void audio_start(uint8_t* rdram, recomp_context* ctx) {
    const vaddr config = U32(ctx->r4);
    const uint32_t priority = U32(ctx->r5);
    const vaddr output = U32(ctx->r6);
    const StackFrame frame(rdram, ctx, fx_params_size + 0x10);
    // The first 16 bytes of the frame stay free, since under the MIPS calling convention a callee
    // may save its four register arguments there.
    const vaddr fx_params = frame.at(0x10);

    fn::speech_messages_setup(rdram, ctx, into(audio_at::audio_heap));
    // The config's hooks are console addresses, not host pointers, so each takes the address of a
    // routine.
    store(rdram, config, synth_config::dma_setup, fn::sample_dma_setup.address);
    // The audio interface divides a clock and cannot hit every rate exactly, so the call returns
    // the rate it really set. The config and the frame sizes both use that one, not the rate asked
    // for.
    const uint32_t rate = U32(fn::ai_set_frequency_recomp(rdram, ctx, read_u32(rdram, output)));
    store(rdram, config, synth_config::output_rate, rate);
    store(rdram, config, synth_config::loader_select, fn::audio_data_cache_new.address);
    store(rdram, config, synth_config::release, fn::audio_data_release.address);
    store(rdram, config, synth_config::retain, fn::audio_data_retain.address);
    store(rdram, config, synth_config::release_free, fn::audio_data_release_free.address);

    const FrameSizes sizes = frame_sizes(rate, read_u32(rdram, output + 4));
    write_u32(rdram, audio_at::audio_frame_reduced, sizes.reduced);
    write_u32(rdram, audio_at::audio_frame_normal, sizes.normal);
    write_u32(rdram, audio_at::audio_frame_largest, sizes.largest);
    write_u8(rdram, audio_at::audio_frame_hold, 0);

    // The effect lists live here only while the synthesizer is made.
    for (uint32_t i = 0; i < fx_params_size; i += 4) {
        write_u32(rdram, fx_params + i, read_u32(rdram, audio_at::fx_param_lists + i));
    }
    store(rdram, config, synth_config::fx_params[0], fx_params);
    store(rdram, config, synth_config::fx_params[1], fx_params + fx_params_bus1);
    // The config has to be complete at this point: rate, hooks, heap and effect lists are all
    // stored above. The pointer to the globals record is published after the record has been set
    // up.
    fn::audio_init(rdram, ctx, into(audio_at::audio_globals_record), ptr(config));
    write_u32(rdram, audio_at::audio_globals_record_ptr, audio_at::audio_globals_record);

    const vaddr heap = load(rdram, config, synth_config::heap);
    namespace dma = sample_dma_buffer;
    chain(rdram, audio_at::sample_dma_buffers, dma::size, dma::count);
    for (uint32_t i = 0; i < dma::count; i++) {
        const vaddr buffer = start_block(rdram, ctx, heap, dma::window, fn::audio_start.address);
        if (buffer == 0) return;
        // The links were written first, and this touches only the record's buffer field, so the
        // chain stays whole.
        store(rdram, audio_at::sample_dma_buffers + dma::size * i, dma::buffer, buffer);
    }
    namespace data = audio_data_record;
    // Clearing must come before chaining, or it would wipe the links.
    fn::bzero(rdram, ctx, into(audio_at::audio_data_records), S32(data::size * data::count));
    chain(rdram, audio_at::audio_data_records, data::size, data::count);

    const uint32_t capacity = read_u32(rdram, output + 8);
    for (uint32_t i = 0; i < 2; i++) {
        // An audio command is 8 bytes, so a capacity of 1,000 commands would take 8,000 bytes for
        // each of the two lists.
        const vaddr list = start_block(rdram, ctx, heap, capacity * 8, fn::audio_start.address);
        if (list == 0) return;
        write_u32(rdram, audio_at::audio_command_lists + 4 * i, list);
    }
    write_u32(rdram, audio_at::audio_list_capacity, capacity);
    if (!make_frame_records(rdram, ctx, heap, sizes.largest)) return;

    // The queues must exist before the thread runs: it gives audio_thread_queue to the scheduler
    // at once and then waits on it.
    for (const Queue& q : start_queues) {
        fn::message_queue_create_recomp(rdram, ctx, into(q.queue), into(q.slots), q.count);
    }
    fn::thread_create_recomp(rdram, ctx, into(audio_at::audio_thread), audio_thread_id, fn::audio_thread_main.address, 0u,
                             audio_stack_top, priority);
    // Set between creation and start. A created thread does not run yet, but a started one of
    // higher priority can take over at once, and by then the flag is already up.
    write_u8(rdram, audio_at::audio_started, 1);
    fn::thread_start_recomp(rdram, ctx, into(audio_at::audio_thread));
}

// Keeps at most one finished frame waiting to be collected: after each successful build but the
// first, it takes one done message, for the frame before. It never returns, so the client record
// on its stack stays valid for as long as the scheduler may use it.
RECOMP_FUNC void audio_thread_main(uint8_t* rdram, recomp_context* ctx) {
    const StackFrame frame(rdram, ctx, 0x28);
    const vaddr client = frame.at(0x10), message = frame.at(0x08), done = frame.at(0x0C);
    // Where the thread stands in its frame lies in console memory, past the
    // client record, as the console's code keeps it in saved registers: a
    // save state holds it, and a state loaded on another retrace goes on
    // from it.
    const vaddr last = frame.at(0x1C), retraces = frame.at(0x20), first = frame.at(0x24);
    write_u32(rdram, client + sched::client_flags, 0);
    fn::scheduler_add_client(rdram, ctx, into(client), ptr(audio_at::audio_thread_queue));

    const auto receive = [&](vaddr queue, vaddr message) {
        fn::message_receive_recomp(rdram, ctx, into(queue), into(message), message_blocking);
    };
    // With these values the first retrace builds at once, passes 0 as the previous frame, and does
    // not wait for a done message that no earlier frame could have sent.
    write_u32(rdram, retraces, 0);
    write_u32(rdram, first, 1);
    write_u32(rdram, last, 0);
    for (;;) {
        receive(audio_at::audio_thread_queue, message);
        const vaddr m = read_u32(rdram, message);
        // The type is overwritten in the message itself, so with a reset pending any message that
        // wakes the thread ends the loop, whatever it was sent as.
        if (read_u8(rdram, reset_pending) != 0) write_u16(rdram, m, message_reset);
        const uint16_t type = read_u16(rdram, m);
        if (type == message_reset || type == message_stop) break;
        // Other types go back to waiting without being counted as a retrace.
        if (type != message_retrace) continue;
        if (read_u32(rdram, retraces) >= retraces_per_frame) write_u32(rdram, retraces, 0);
        if (read_u32(rdram, retraces) == 0) {
            const uint32_t n = read_u32(rdram, audio_at::audio_frame_counter);
            // Records are used in rotation by the frame counter: with 3 records, counter 7 would
            // pick record 1.
            const vaddr record = read_u32(rdram, audio_at::audio_frame_records + 4 * (n % frame_rec::count));
            // On a result of 0 neither first nor last changes and the wait is skipped. Waiting
            // anyway would take a done message too early and put the messages out of step with the
            // frames built.
            if (fn::audio_frame_build(rdram, ctx, into(record), ptr(read_u32(rdram, last))) != 0) {
                // The frame before this one has finished: its samples go out
                // with the next frame.
                if (read_u32(rdram, first) == 0) {
                    receive(audio_at::audio_task_done_queue, done);
                    // Two reads: done holds the address of a message, and the word at offset 4 of
                    // that message is the record the next build receives as its previous frame.
                    write_u32(rdram, last, read_u32(rdram, read_u32(rdram, done) + 4));
                }
                write_u32(rdram, first, 0);
            }
        }
        // Counted whether or not a frame was built, so after a failed build the next try comes two
        // retraces later.
        write_u32(rdram, retraces, read_u32(rdram, retraces) + 1);
    }
    fn::audio_close(rdram, ctx);
    // Goes on emptying the queue after the close, so that retrace messages still arriving do not
    // fill it. Nothing is done with them.
    for (;;) receive(audio_at::audio_thread_queue, message);
}

// audio_start calls this first, with the audio heap in r4, so the speech stream takes its memory
// ahead of the synthesizer. The 64-entry ring is ready before the print hook is installed.
RECOMP_FUNC void speech_messages_setup(uint8_t* rdram, recomp_context* ctx) {
    const vaddr heap = U32(ctx->r4);
    const StackFrame frame(rdram, ctx, 0x18);
    fn::voice_stream_setup(rdram, ctx, into(heap));
    fn::msg_ring_init(rdram, ctx, into(audio_at::speech_message_ring), ptr(audio_at::speech_message_storage), 64u);
    fn::speech_decoder_set_print_hook(rdram, ctx, fn::speech_message_hook.address);
}

} // namespace game

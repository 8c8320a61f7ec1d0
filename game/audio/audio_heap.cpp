/*
 * Hands out memory for audio data and turns the file offsets in loaded sequence and bank files
 * into usable addresses. Bank relocation works downwards from file to bank to percussion and first
 * instrument, fixing each pointer before following it. Two kinds of word are moved: offsets within
 * the loaded data get its base added, and load tokens get a shifted ROM address. Flags in the
 * records keep shared ones from being moved twice. The oscillator functions at the end take
 * records from a free list and set their start values.
 */
#include "game/audio/audio_heap.h"

#include "game/audio/names.h"
#include "game/audio/records.h"
#include "game/frame.h"

namespace game {

using namespace audio;

RECOMP_FUNC void audio_heap_init(uint8_t* rdram, recomp_context* ctx) {
    const vaddr heap = U32(ctx->r4);
    store(rdram, heap, audio_heap::base, ctx->r5);
    store(rdram, heap, audio_heap::current, ctx->r5);
    store(rdram, heap, audio_heap::length, ctx->r6);
    store(rdram, heap, audio_heap::count, 0);
}

RECOMP_FUNC void audio_heap_alloc(uint8_t* rdram, recomp_context* ctx) {
    const vaddr heap = U32(ctx->r6);
    const uint32_t count = U32(ctx->r7);
    const uint32_t size = arg_word(rdram, ctx, 4);
    // Rounded up to 16 bytes, so blocks stay aligned if the base is: 3 items of 20 bytes take 64,
    // not 60.
    const uint32_t bytes = (count * size + 15) & ~15u;
    const uint32_t current = load(rdram, heap, audio_heap::current);
    const uint32_t end = load(rdram, heap, audio_heap::base) + load(rdram, heap, audio_heap::length);
    // An exact fit succeeds. On failure current does not move, so a smaller request can still
    // succeed. Nothing here clears the block.
    if (end >= current + bytes) {
        store(rdram, heap, audio_heap::current, current + bytes);
        ctx->r2 = reg_of(current);
    } else {
        ctx->r2 = 0;
    }
}

namespace {

// What a load token of part 1 moves by: the part's ROM address with its low
// three bits cleared, in the token's address field.
uint32_t token_shift(uint32_t part1) { return (part1 & ~7u) << 5; }

void add_to(uint8_t* rdram, vaddr word, uint32_t amount) { write_u32(rdram, word, read_u32(rdram, word) + amount); }

// Console addresses of RAM begin here; file offsets lie below.
constexpr uint32_t console_ram = 0x80000000;

// True the first time for a record whose relocated byte is at flag.
bool first_time(uint8_t* rdram, vaddr flag) {
    if (read_u8(rdram, flag) != 0) return false;
    write_u8(rdram, flag, 1);
    return true;
}

} // namespace

RECOMP_FUNC void seq_file_relocate(uint8_t* rdram, recomp_context* ctx) {
    const vaddr file = U32(ctx->r4);
    const uint32_t base = U32(ctx->r5);
    const int16_t count = load(rdram, file, sequence_file::count);
    // No flag guards these entries, so this must run once per loaded file; a second run would add
    // the base again.
    for (int32_t i = 0; i < count; i++) add_to(rdram, file + sequence_file::entries + sequence_file::entry_size * i, base);
}

RECOMP_FUNC void bank_file_relocate(uint8_t* rdram, recomp_context* ctx) {
    const vaddr file = U32(ctx->r4);
    const uint32_t part2 = U32(ctx->r5);
    const uint32_t part1 = U32(ctx->r6);
    // A file of another revision is left untouched.
    if (load(rdram, file, bank_file::revision) != bank_file::handled_revision) return;
    const int16_t count = load(rdram, file, bank_file::bank_count);
    for (int32_t i = 0; i < count; i++) {
        const vaddr word = file + bank_file::banks[i];
        const uint32_t bank_word = read_u32(rdram, word);
        // A word of 0 stands for no bank and stays 0: made an address it
        // would name the file's own header as a bank. A word that is an
        // address already (a file relocated before) is not moved again.
        if (bank_word == 0) continue;
        if (bank_word < console_ram) add_to(rdram, word, file);
        // The word is read again because it now holds the bank's address. The call is made for
        // moved and unmoved words alike; the bank's own flag decides whether work is left.
        fn::bank_relocate(rdram, ctx, into(read_u32(rdram, word)), file, part2, part1);
    }
}

RECOMP_FUNC void bank_relocate(uint8_t* rdram, recomp_context* ctx) {
    const vaddr bank_record = U32(ctx->r4);
    const uint32_t base = U32(ctx->r5);
    const uint32_t part1 = U32(ctx->r7);
    // Guards the whole bank: the additions below have no check of their own.
    if (!first_time(rdram, bank_record + bank::relocated)) return;
    const vaddr percussion = bank_record + bank::percussion;
    if (read_u32(rdram, percussion) != 0) {
        add_to(rdram, percussion, base);
        fn::percussion_relocate(rdram, ctx, into(read_u32(rdram, percussion)), part1);
    }
    const int16_t count = load(rdram, bank_record, bank::instrument_count);
    for (int32_t i = 0; i < count; i++) {
        const vaddr word = bank_record + bank::instruments[i];
        if (read_u32(rdram, word) == 0) continue;
        // Instrument 0 is a sound list inside the loaded file, so it gets the file's base and is
        // followed at once. The others are load tokens, which only shift by the ROM address. Empty
        // slots stay 0.
        if (i == 0) {
            add_to(rdram, word, base);
            call(rdram, ctx, sound_list_relocate, read_u32(rdram, word), part1);
        } else {
            add_to(rdram, word, token_shift(part1));
        }
    }
}

RECOMP_FUNC void percussion_relocate(uint8_t* rdram, recomp_context* ctx) {
    const vaddr record = U32(ctx->r4);
    if (!first_time(rdram, record + instrument::relocated)) return;
    // Just one token is moved here, where sound_list_relocate moves sound_count of them.
    add_to(rdram, record + instrument::sounds, token_shift(U32(ctx->r5)));
}

RECOMP_FUNC void sound_list_relocate(uint8_t* rdram, recomp_context* ctx) {
    const vaddr record = U32(ctx->r4);
    if (!first_time(rdram, record + instrument::relocated)) return;
    const uint32_t shift = token_shift(U32(ctx->r5));
    const int16_t count = load(rdram, record, instrument::sound_count);
    for (int32_t i = 0; i < count; i++) add_to(rdram, record + instrument::sounds[i], shift);
}

RECOMP_FUNC void sound_relocate(uint8_t* rdram, recomp_context* ctx) {
    const vaddr sound = U32(ctx->r4);
    const uint32_t base = U32(ctx->r5);
    const uint32_t sample_base = U32(ctx->r6);
    if (!first_time(rdram, sound + bank_sound::relocated)) return;
    add_to(rdram, sound + bank_sound::envelope, base);
    add_to(rdram, sound + bank_sound::key_map, base);
    add_to(rdram, sound + bank_sound::wave_table, base);
    // The wave table pointer must have its base added before this load, or the call would get a
    // bare offset.
    fn::wavetable_relocate(rdram, ctx, into(load(rdram, sound, bank_sound::wave_table)), base, sample_base);
}

RECOMP_FUNC void wavetable_relocate(uint8_t* rdram, recomp_context* ctx) {
    const vaddr table = U32(ctx->r4);
    const uint32_t base = U32(ctx->r5);
    store(rdram, table, wave_table::relocated, 1);
    // The samples have their own base, apart from the one used for the codebook and loop.
    add_to(rdram, table + wave_table::base, U32(ctx->r6));
    const uint8_t type = load(rdram, table, wave_table::type);
    // For other types the sample address is the only pointer moved.
    if (type != wave_table::adpcm && type != wave_table::raw16) return;
    if (type == wave_table::adpcm) {
        add_to(rdram, table + wave_table::codebook, base);
        store(rdram, table, wave_table::decoder_word, 0);
    }
    // 0 means no loop and must stay 0, or it would turn into the address of base itself.
    if (load(rdram, table, wave_table::loop) != 0) add_to(rdram, table + wave_table::loop, base);
}

RECOMP_FUNC void osc_start(uint8_t* rdram, recomp_context* ctx) {
    const vaddr record_out = U32(ctx->r4);
    const vaddr value_out = U32(ctx->r5);
    const uint8_t kind = static_cast<uint8_t>(ctx->r6);
    const uint8_t rate = static_cast<uint8_t>(ctx->r7);
    const uint8_t depth = static_cast<uint8_t>(arg_word(rdram, ctx, 4));
    const uint8_t delay = static_cast<uint8_t>(arg_word(rdram, ctx, 5));
    const vaddr osc = read_u32(rdram, audio_at::osc_free_list);
    // 0 tells the caller that no oscillator runs. Both outputs are left unwritten and the free
    // list is unchanged.
    if (delay == 0 || osc == 0) {
        ctx->r2 = 0;
        return;
    }
    write_u32(rdram, audio_at::osc_free_list, load(rdram, osc, oscillator::next));
    store(rdram, osc, oscillator::kind, kind);
    write_u32(rdram, record_out, osc);
    // The delay becomes the first step, returned at the end: 10 gives 163840. As delay is not 0
    // here, a success never returns 0.
    const uint32_t first_step = uint32_t{delay} << 14;
    // A higher rate gives a shorter period, from 259 at rate 0 down to 4 at rate 255, so it never
    // reaches 0.
    const uint16_t period = static_cast<uint16_t>(0x103 - rate);
    if (kind == oscillator::tremolo) {
        const uint8_t half_depth = depth >> 1;
        // Places the centre so that centre plus half_depth is 127: a depth of 100 gives 50 and 77,
        // and 255 gives 127 and 0.
        const uint8_t centre = static_cast<uint8_t>(0x7F - half_depth);
        store(rdram, osc, oscillator::phase, 0);
        store(rdram, osc, oscillator::period, period);
        store(rdram, osc, oscillator::half_depth, half_depth);
        store(rdram, osc, oscillator::centre, centre);
        write_f32(rdram, value_out, static_cast<float>(centre));
    } else if (kind == oscillator::vibrato) {
        call(rdram, ctx, osc_depth_ratio, depth);
        // The ratio comes back in f0, so it must be stored before another call can overwrite it.
        store(rdram, osc, oscillator::amplitude, ctx->f0.fl);
        store(rdram, osc, oscillator::phase, 0);
        store(rdram, osc, oscillator::period, period);
        // Vibrato starts from the neutral ratio 1, where tremolo starts from its centre level.
        write_f32(rdram, value_out, 1.0f);
    }
    ctx->r2 = first_step;
}

// Raises the step to the power n by repeated squaring, in at most eight turns. For n = 5, binary
// 101, r takes x and then x^4, giving x^5; n = 0 gives 1.
RECOMP_FUNC void osc_depth_ratio(uint8_t* rdram, recomp_context* ctx) {
    uint32_t n = U32(ctx->r4) & 0xFF;
    float x = read_f32(rdram, audio_at::osc_depth_step);
    float r = 1.0f;
    for (; n != 0; n >>= 1) {
        if (n & 1) r = r * x;
        x = x * x;
    }
    ctx->f0.fl = r;
}

} // namespace game

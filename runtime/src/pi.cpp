// The cartridge image, PI transfers and the console-library replacements for
// the PI and the RSP task calls. Transfers are synchronous: the bytes are in
// place before the completion message is posted.
#include "recomp/pi.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <immintrin.h>
#include <string>

#include "osemu/errors.h"
#include "osemu/events.h"
#include "osemu/messages.h"
#include "recomp/run_state.h"
#include "recomp/save_memory.h"

namespace recomp {

namespace {

// Never destroyed: console threads may still read it while the program exits.
auto& rom = *new std::vector<uint8_t>();

// The first read that reached past the image's end (offset + 1; 0: none), and
// its length: a dump cut short shows only there, and a game that stops later
// on what it read is told why.
std::atomic<uint64_t> overrun_offset{0};
std::atomic<uint32_t> overrun_count{0};

// The exchange succeeds only while the stored offset is 0, so the first overrun is kept and warned
// about and later ones return at once, even when threads race. Adding 1 keeps an overrun at offset
// 0 apart from none: offset 0x2000 is stored as 0x2001, and cartridge_overrun_note takes the 1 off
// again.
void note_overrun(uint64_t offset, uint32_t count) {
    uint64_t none = 0;
    if (!overrun_offset.compare_exchange_strong(none, offset + 1)) return;
    overrun_count.store(count);
    std::fprintf(stderr, "[WARN] The game read 0x%X bytes at cartridge offset 0x%llX, past the cartridge's end (its "
                         "0x%zX bytes); the bytes past it read as zeros\n",
                 count, (unsigned long long)offset, rom.size());
}

// The aligned middle of a copy: byte shuffles reverse each 4-byte lane, so
// big-endian console words become the host integers console memory keeps.
// Returns the bytes done; the caller finishes word by word.
__attribute__((target("ssse3"))) uint64_t copy_words_ssse3(uint8_t* to, const uint8_t* from, uint64_t count) {
    // Entry k names the source byte that lands at position k, so 80 37 12 40 is stored as 40 12 37
    // 80, which a little-endian host loads as 0x80371240.
    const __m128i reverse = _mm_setr_epi8(3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12);
    uint64_t i = 0;
    // Loads and stores are the unaligned kind because `from` may start at any byte. After this
    // loop and the next, up to 15 bytes are left undone.
    for (; i + 64 <= count; i += 64) {
        for (uint64_t j = 0; j < 64; j += 16) {
            _mm_storeu_si128((__m128i*)(to + i + j), _mm_shuffle_epi8(_mm_loadu_si128((const __m128i*)(from + i + j)), reverse));
        }
    }
    for (; i + 16 <= count; i += 16) {
        _mm_storeu_si128((__m128i*)(to + i), _mm_shuffle_epi8(_mm_loadu_si128((const __m128i*)(from + i)), reverse));
    }
    return i;
}

// Must run only on a processor with AVX2, which choose_copy_words checks first. The 256-bit
// shuffle works inside each 16-byte half, so the pattern is written out twice.
__attribute__((target("avx2"))) uint64_t copy_words_avx2(uint8_t* to, const uint8_t* from, uint64_t count) {
    const __m256i reverse = _mm256_setr_epi8(3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12,
                                             3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12);
    uint64_t i = 0;
    for (; i + 32 <= count; i += 32) {
        _mm256_storeu_si256((__m256i*)(to + i), _mm256_shuffle_epi8(_mm256_loadu_si256((const __m256i*)(from + i)), reverse));
    }
    // Fewer than 32 bytes remain, so the narrower copy adds at most one 16-byte block; the sum is
    // the total done by both.
    return i + copy_words_ssse3(to + i, from + i, count - i);
}

using CopyWords = uint64_t (*)(uint8_t*, const uint8_t*, uint64_t);

CopyWords choose_copy_words() {
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2")) {
        return copy_words_avx2;
    }
    if (__builtin_cpu_supports("ssse3")) {
        return copy_words_ssse3;
    }
    // Reporting 0 bytes done leaves the whole middle to the word loop in copy_to_console, which
    // gives the same result without vector instructions.
    return [](uint8_t*, const uint8_t*, uint64_t) -> uint64_t { return 0; };
}

// Big-endian bytes from `src` to console memory at host offset `host`.
void copy_to_console(uint8_t* rdram, uint64_t host, const uint8_t* src, uint64_t count) {
    // Console memory holds each 4-byte word in host order, so console byte n lives at n ^ 3. With
    // host 0x1002 and count 9, two head bytes go to 0x1001 and 0x1000, one whole word goes to
    // 0x1004, and three tail bytes go to 0x100B, 0x100A and 0x1009.
    uint64_t i = 0;
    // Reversing whole words is right only when the destination word starts on a multiple of 4, so
    // single bytes are placed until it does. A short copy can end here.
    for (; i < count && ((host + i) & 3) != 0; i++) {
        rdram[(host + i) ^ 3] = src[i];
    }
    // The choice is made once, on the first copy, and kept for later calls.
    static const CopyWords copy_words = choose_copy_words();
    i += copy_words(rdram + host + i, src + i, count - i);
    for (; i + 4 <= count; i += 4) {
        uint32_t word;
        std::memcpy(&word, src + i, 4);
        word = __builtin_bswap32(word);
        std::memcpy(rdram + host + i, &word, 4);
    }
    // At most three bytes are left. Placing them singly keeps the rest of that console word
    // unchanged.
    for (; i < count; i++) {
        rdram[(host + i) ^ 3] = src[i];
    }
}

// The message is shown first because fatal_exit does not return. __LINE__ gives the line of this
// helper, so `function` is what identifies the caller.
[[noreturn]] void fatal(const char* text, const char* function) {
    osemu::show_error_message(text);
    osemu::fatal_exit("runtime/src/pi", __LINE__, function, 1);
}

void check_sram_allowed() {
    if (!save_type_allows_sram()) {
        fatal("Attempted to use SRAM saving with other save type", "do_dma");
    }
}

} // namespace

// The span points into the loaded image without copying it, so a span taken before set_rom must
// not be used afterwards.
std::span<const uint8_t> get_rom() {
    return rom;
}

void set_rom(std::vector<uint8_t>&& bytes) {
    rom = std::move(bytes);
    rom.shrink_to_fit();
    // Clearing the offset forgets the previous image's overrun and lets the first one on the new
    // image be recorded. The count may stay, since it is read only when the offset is set.
    overrun_offset.store(0);
}

// The text starts with a space so that it can follow another sentence; without an overrun it is
// empty.
std::string cartridge_overrun_note() {
    const uint64_t offset = overrun_offset.load();
    if (offset == 0) return {};
    char text[256];
    std::snprintf(text, sizeof text,
                  " Before it, the game read past the cartridge's end (0x%X bytes at offset 0x%llX, beyond its 0x%zX "
                  "bytes): the ROM is incomplete, dump the whole cartridge again.",
                  overrun_count.load(), (unsigned long long)(offset - 1), rom.size());
    return text;
}

// Copies what the image has and fills the rest with zeros. For an image of 0x1000 bytes, a read of
// 0x20 at offset 0xFF0 finds 0x10 available, copies those, notes the overrun and zeros the last
// 0x10.
void read_cartridge(uint8_t* rdram, gpr ram_address, uint32_t bus_address, uint32_t count) {
    const uint64_t host = RECOMP_ADDR(ram_address);
    // For an address below the ROM base this wraps to a huge value, so the lines below also test
    // bus_address itself. Such a read gives only zeros and is not noted as an overrun.
    const uint64_t offset = (uint64_t)bus_address - rom_bus_base;
    const uint64_t available = bus_address >= rom_bus_base && offset < rom.size() ? rom.size() - offset : 0;
    const uint64_t copied = count < available ? count : available;
    if (copied < count && bus_address >= rom_bus_base) note_overrun(offset, count);
    // The offset is added only when there is something to copy, so no pointer past the image is
    // formed.
    copy_to_console(rdram, host, rom.data() + (copied != 0 ? offset : 0), copied);
    for (uint64_t i = copied; i < count; i++) {
        rdram[(host + i) ^ 3] = 0;
    }
}

void read_cartridge_word(uint8_t* rdram, gpr ram_address, uint32_t bus_address) {
    read_cartridge(rdram, ram_address, bus_address, 4);
}

// The bus address picks the device: from rom_bus_base up it is the cartridge, from sram_bus_base
// up to there it is save memory, and below that nothing is moved. Direction 0 reads into console
// memory; other values write. The fatal cases end the program, so no completion is posted for
// them.
void do_dma(uint8_t* rdram, int32_t queue, uint32_t message, gpr ram_address, uint32_t bus_address, uint32_t size,
            uint32_t direction) {
    if (bus_address < sram_bus_base) {
        // The game waits for the completion, so it is posted even though
        // nothing was transferred.
        std::fprintf(stderr, "[WARN] PI DMA %s unknown region, phys address 0x%08X\n",
                     direction == 0 ? "read from" : "write to", bus_address);
    } else if (direction == 0) {
        if (bus_address >= rom_bus_base) {
            read_cartridge(rdram, ram_address, bus_address, size);
        } else {
            // The save type is checked before save memory is touched, and save offsets count from
            // the start of the SRAM region.
            check_sram_allowed();
            save_read(rdram, ram_address, bus_address - sram_bus_base, size);
        }
    } else {
        if (bus_address >= rom_bus_base) {
            fatal("ROM DMA write unimplemented", "do_dma");
        }
        check_sram_allowed();
        save_write(rdram, ram_address, bus_address - sram_bus_base, size);
    }
    osemu::enqueue_external_message(queue, message, false, osemu::MessageKind::pi);
}

} // namespace recomp

namespace {

namespace io_message {
// Byte offsets into the transfer record in console memory. pi_start_dma_recomp writes these fields
// and epi_start_dma_recomp reads some of them, so both depend on the same layout.
constexpr int32_t type = 0;
constexpr int32_t priority = 2;
constexpr int32_t return_queue = 4;
constexpr int32_t ram_address = 8;
constexpr int32_t device_address = 12;
constexpr int32_t size = 16;
} // namespace io_message

namespace pi_handle {
constexpr int32_t type = 4;
constexpr int32_t domain = 9;
constexpr int32_t base_address = 12;
} // namespace pi_handle

constexpr uint32_t io_read = 11;
constexpr uint32_t io_write = 12;
// Fixed console addresses where the init calls write their handles. They are 0x5C bytes apart, so
// the two do not overlap.
constexpr int32_t cart_handle = (int32_t)0x80800000;
constexpr int32_t drive_handle = (int32_t)0x8080005C;

// Sign-extends a 32-bit console address the way a 64-bit register holds it: 0x80800000 becomes
// 0xFFFFFFFF80800000.
gpr reg(int32_t value) {
    return (gpr)(int64_t)value;
}

void write_handle(uint8_t* rdram, int32_t handle, uint8_t type, uint32_t base) {
    MEM_BU(pi_handle::type, reg(handle)) = type;
    MEM_BU(pi_handle::domain, reg(handle)) = 0;
    MEM_WU(pi_handle::base_address, reg(handle)) = base;
}

[[noreturn]] void unsupported_stub(const char* name) {
    std::string text = std::string("Stub `") + name + "` function called!\n";
    text +=
        "Most games do not call this function directly, which means the libultra function\n"
        "that uses this function was not properly named.\n\n"
        "If you triggered this message, please make sure you have properly identified\n"
        "every libultra function on your recompiled game. If you are sure every libultra\n"
        "function has been identified and you still get this problem then open an issue on\n"
        "this project's issue tracker, naming the game being recompiled and the steps that reproduce the problem."
        "\n\nThe application will close now, bye and good luck!";
    osemu::show_error_message(text);
    osemu::fatal_exit("runtime/src/pi", __LINE__, name, 1);
}

} // namespace

extern "C" {

// The first four arguments come in r4 to r7. The others are on the stack from 0x10, after the 16
// bytes the calling convention reserves for the register arguments.
RECOMP_FUNC void pi_start_dma_recomp(uint8_t* rdram, recomp_context* ctx) {
    const int32_t record = (int32_t)ctx->r4;
    const uint32_t direction = (uint32_t)ctx->r6;
    const uint32_t device_address = (uint32_t)ctx->r7;
    const int32_t ram_address = MEM_W(0x10, ctx->r29);
    const uint32_t size = MEM_WU(0x14, ctx->r29);
    const int32_t queue = MEM_W(0x18, ctx->r29);
    // The record's address is also the completion message, so its fields are filled in before
    // do_dma posts it to the queue.
    MEM_HU(io_message::type, reg(record)) = (uint16_t)(direction == 0 ? io_read : io_write);
    MEM_BU(io_message::priority, reg(record)) = (uint8_t)ctx->r5;
    MEM_W(io_message::return_queue, reg(record)) = queue;
    MEM_W(io_message::ram_address, reg(record)) = ram_address;
    MEM_WU(io_message::device_address, reg(record)) = device_address;
    MEM_WU(io_message::size, reg(record)) = size;
    // The top four bits are replaced by the ROM base, so 0x1000 and 0xB0001000 reach the same
    // cartridge byte. This call therefore always addresses the cartridge, not SRAM.
    recomp::do_dma(rdram, queue, (uint32_t)record, reg(ram_address), (device_address & 0x0FFFFFFF) | recomp::rom_bus_base,
                   size, direction);
    ctx->r2 = 0;
}

RECOMP_FUNC void epi_start_dma_recomp(uint8_t* rdram, recomp_context* ctx) {
    const gpr handle = reg((int32_t)ctx->r4);
    const int32_t record = (int32_t)ctx->r5;
    // Here the game has filled in the record. The mask drops the segment bits: base 0xB0000000
    // with device address 0x1000 gives 0x10001000.
    const uint32_t bus_address =
        (MEM_WU(pi_handle::base_address, handle) | MEM_WU(io_message::device_address, reg(record))) & 0x1FFFFFFF;
    recomp::do_dma(rdram, MEM_W(io_message::return_queue, reg(record)), (uint32_t)record,
                   reg(MEM_W(io_message::ram_address, reg(record))), bus_address, MEM_WU(io_message::size, reg(record)),
                   (uint32_t)ctx->r6);
    ctx->r2 = 0;
}

RECOMP_FUNC void epi_read_io_recomp(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t bus_address = (MEM_WU(pi_handle::base_address, reg((int32_t)ctx->r4)) | (uint32_t)ctx->r5) & 0x1FFFFFFF;
    // Only cartridge addresses are read. For lower ones the destination word stays as it was, and
    // the call still returns 0.
    if (bus_address >= recomp::rom_bus_base) {
        recomp::read_cartridge_word(rdram, reg((int32_t)ctx->r6), bus_address);
    }
    ctx->r2 = 0;
}

RECOMP_FUNC void cart_rom_init_recomp(uint8_t* rdram, recomp_context* ctx) {
    write_handle(rdram, cart_handle, 0, 0xB0000000);
    ctx->r2 = reg(cart_handle);
}

RECOMP_FUNC void drive_rom_init_recomp(uint8_t* rdram, recomp_context* ctx) {
    write_handle(rdram, drive_handle, 1, 0xA6000000);
    ctx->r2 = reg(drive_handle);
}

// Transfers are synchronous and never overlap: no manager thread, no lock.
RECOMP_FUNC void pi_manager_create_recomp(uint8_t* rdram, recomp_context* ctx) {
    ctx->r2 = 0;
}

RECOMP_FUNC void pi_get_access_recomp(uint8_t* rdram, recomp_context* ctx) {
    ctx->r2 = 0;
}

RECOMP_FUNC void pi_release_access_recomp(uint8_t* rdram, recomp_context* ctx) {
    ctx->r2 = 0;
}

RECOMP_FUNC void osPiRawStartDma_recomp(uint8_t* rdram, recomp_context* ctx) {
    unsupported_stub("osPiRawStartDma_recomp");
}

RECOMP_FUNC void osEPiRawStartDma_recomp(uint8_t* rdram, recomp_context* ctx) {
    unsupported_stub("osEPiRawStartDma_recomp");
}

// Nothing is loaded ahead of time: sp_task_start_recomp receives the task's address itself.
RECOMP_FUNC void sp_task_load_recomp(uint8_t* rdram, recomp_context* ctx) {
    ctx->r2 = 0;
}

RECOMP_FUNC void sp_task_start_recomp(uint8_t* rdram, recomp_context* ctx) {
    osemu::sp_task_start(rdram, (int32_t)ctx->r4);
    ctx->r2 = 0;
}

// Tasks run to their end: they never yield.
RECOMP_FUNC void sp_task_yield_recomp(uint8_t* rdram, recomp_context* ctx) {
    ctx->r2 = 0;
}

// Returns 0, meaning the task did not yield.
RECOMP_FUNC void sp_task_yielded_recomp(uint8_t* rdram, recomp_context* ctx) {
    ctx->r2 = 0;
}

} // extern "C"

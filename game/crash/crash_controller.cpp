// The overlay's controller reading, without the console library. The
// controller interface is not emulated: what a transfer to it would send is
// kept here, and a transfer back answers each button read from the
// controller services.
#include <algorithm>
#include <array>

#include "game/controller_services.h"
#include "game/crash/crash_screen.h"
#include "game/kernel/segment_library.h"
#include "game/sections/console_library.h"

namespace game {

namespace {
namespace data = crash_screen_data;
namespace lib = console_library;

constexpr uint32_t record_bytes = 8;
constexpr uint32_t buffer_bytes = 64;
// Buttons at offset 0, stick x at 2, stick y at 3, errors at 4; store_pad leaves the byte at 5
// alone.
constexpr uint32_t pad_record_bytes = 6;
constexpr uint8_t read_buttons = 0x01;
constexpr uint8_t no_device = 0x80;  // in a reply's receive-count byte
constexpr uint32_t request_wait_ticks = 200000;
constexpr uint32_t reply_wait_ticks = 800000;

// The last request sent to the controller interface.
std::array<uint8_t, buffer_bytes> interface_ram{};

// The count is a byte in console memory and may hold any value, so it is capped before the loops
// index records by port.
uint32_t controllers(uint8_t* rdram) {
    return std::min<uint32_t>(read_u8(rdram, lib::controller_count), lib::max_controllers);
}

// The unsigned difference survives a wrap of the counter: from 0xFFFFFFF0 to 0x10 counts as 0x20
// ticks.
void wait_ticks(uint8_t* rdram, recomp_context* ctx, uint32_t ticks) {
    const uint32_t start = U32(fn::clock_get_count_recomp(rdram, ctx));
    while (U32(fn::clock_get_count_recomp(rdram, ctx)) - start < ticks) {
    }
}

// On an error only the error byte changes; buttons and stick keep their earlier values.
void store_pad(uint8_t* rdram, uint32_t port, uint8_t errors, uint16_t buttons, uint8_t stick_x, uint8_t stick_y) {
    const vaddr pad = data::pads + pad_record_bytes * port;
    write_u8(rdram, pad + 4, errors);
    if (errors != 0) return;
    write_u16(rdram, pad, buttons);
    write_u8(rdram, pad + 2, stick_x);
    write_u8(rdram, pad + 3, stick_y);
}

// A button read's reply: buttons, then the stick, in the receive bytes.
void answer(std::array<uint8_t, buffer_bytes>& ram, uint32_t port) {
    uint8_t* record = ram.data() + record_bytes * port;
    // Zeroed slots and the end mark fail this test, so only ports the request covered get an
    // answer.
    if (record[0] != 0xFF || record[3] != read_buttons) return;
    const PadReading pad = read_controller(port);
    if (!pad.connected) {
        // A receive count of 0x04 becomes 0x84, which crash_controller_copy turns into error 8.
        record[2] |= no_device;
        return;
    }
    record[4] = static_cast<uint8_t>(pad.buttons >> 8);
    record[5] = static_cast<uint8_t>(pad.buttons);
    record[6] = static_cast<uint8_t>(pad.stick_x);
    record[7] = static_cast<uint8_t>(pad.stick_y);
}
} // namespace

void crash_read_first_pad(uint8_t* rdram) {
    const PadReading pad = read_controller(0);
    // 0x80 >> 4 is 8, the same error that crash_controller_copy derives from a reply, so both
    // paths fill the pad record alike.
    store_pad(rdram, 0, pad.connected ? 0 : (no_device >> 4), pad.buttons, static_cast<uint8_t>(pad.stick_x),
              static_cast<uint8_t>(pad.stick_y));
}

// The request goes out only if the last command was not a button read; later polls rely on the
// copy kept in interface_ram. The read's result is held in a local because the wait calls console
// routines through the same ctx.
RECOMP_FUNC void crash_controller_poll(uint8_t* rdram, recomp_context* ctx) {
    if (read_u8(rdram, lib::controller_last_command) != 1) {
        fn::crash_controller_request(rdram, ctx);
        fn::crash_si_dma(rdram, ctx, 1, into(lib::controller_buffer));
        wait_ticks(rdram, ctx, request_wait_ticks);
    }
    for (vaddr i = 0; i < buffer_bytes / 4; i++) write_u32(rdram, lib::controller_buffer + 4 * i, 0xFF);
    write_u32(rdram, lib::controller_control, 0);
    const gpr result = fn::crash_si_dma(rdram, ctx, 0, into(lib::controller_buffer));
    write_u8(rdram, lib::controller_last_command, 1);
    wait_ticks(rdram, ctx, reply_wait_ticks);
    ctx->r2 = result;
}

RECOMP_FUNC void crash_controller_request(uint8_t* rdram, recomp_context* ctx) {
    for (vaddr i = 0; i < buffer_bytes / 4; i++) write_u32(rdram, lib::controller_buffer + 4 * i, 0);
    write_u32(rdram, lib::controller_control, 1);
    vaddr at = lib::controller_buffer;
    for (uint32_t i = 0; i < controllers(rdram); i++, at += record_bytes) {
        // Padding, one byte to send, four to receive, the command, then room for the four reply
        // bytes.
        const uint8_t record[record_bytes] = {0xFF, 0x01, 0x04, read_buttons, 0xFF, 0xFF, 0xFF, 0xFF};
        write_bytes(rdram, at, record, sizeof record);
    }
    // Ends the command list right after the last record: with two controllers it lands at offset
    // 16.
    write_u8(rdram, at, 0xFE);
}

RECOMP_FUNC void crash_controller_copy(uint8_t* rdram, recomp_context* ctx) {
    for (uint32_t i = 0; i < controllers(rdram); i++) {
        uint8_t reply[record_bytes];
        read_bytes(rdram, lib::controller_buffer + record_bytes * i, reply, sizeof reply);
        store_pad(rdram, i, static_cast<uint8_t>((reply[2] & 0xC0) >> 4), static_cast<uint16_t>((reply[4] << 8) | reply[5]),
                  reply[6], reply[7]);
    }
}

// r4 is the direction, 1 for sending and anything else for reading back; r5 is the buffer. A
// buffer not aligned to 4 bytes gives -1 and moves nothing.
RECOMP_FUNC void crash_si_dma(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t direction = U32(ctx->r4);
    const vaddr buffer = U32(ctx->r5);
    if (buffer & 3) {
        ctx->r2 = -1;
        return;
    }
    if (direction == 1) {
        read_bytes(rdram, buffer, interface_ram.data(), buffer_bytes);
    } else {
        // Answers go into a copy so that the kept request stays unchanged. Otherwise the no_device
        // bit of an unplugged pad would stay set and mark it missing after it is plugged in again.
        std::array<uint8_t, buffer_bytes> replies = interface_ram;
        for (uint32_t port = 0; port < controllers(rdram); port++) answer(replies, port);
        write_bytes(rdram, buffer, replies.data(), buffer_bytes);
    }
    ctx->r2 = 0;
}

RECOMP_FUNC void crash_tlb_read(uint8_t* rdram, recomp_context* ctx) {}
RECOMP_FUNC void crash_empty_1(uint8_t* rdram, recomp_context* ctx) {}
RECOMP_FUNC void crash_empty_2(uint8_t* rdram, recomp_context* ctx) {}
RECOMP_FUNC void crash_empty_3(uint8_t* rdram, recomp_context* ctx) {}

// Puts the four register arguments into the slots the calling convention reserves at the stack
// pointer, so they lie in memory as consecutive words.
RECOMP_FUNC void crash_store_args(uint8_t* rdram, recomp_context* ctx) {
    const vaddr slots = U32(ctx->r29);
    const gpr args[4] = {ctx->r4, ctx->r5, ctx->r6, ctx->r7};
    for (vaddr i = 0; i < 4; i++) write_u32(rdram, slots + 4 * i, U32(args[i]));
}

} // namespace game

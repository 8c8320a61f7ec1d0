/*
 * Builds the memory contents that one audio task starts from. SetUp lays the microcode data image
 * in console memory. prepare then adds the command list and the task record and copies record and
 * image into DMEM, so a test edits the image before prepare and DMEM after it.
 */
#include "audio_task.h"

#include "game/rsp/dmem.h"

namespace test {

void AudioTask::SetUp() {
    ConsoleFixture::SetUp();
    // The pattern goes first because the descriptors and the table then overwrite its first 0x30
    // bytes.
    for (uint32_t i = 0; i < data_bytes; i++) {
        write_u8(kseg0(data_at + i), data_pattern(i));
    }
    // Overlay descriptors: text offsets, lengths minus 1 and IMEM targets.
    write_u32(kseg0(data_at + 0x000), 0x1B8);
    write_u16(kseg0(data_at + 0x004), 0x0DC7);
    write_u16(kseg0(data_at + 0x006), 0x1238);
    write_u32(kseg0(data_at + 0x008), 0xF70);
    write_u16(kseg0(data_at + 0x00C), 0x0DC7);
    write_u16(kseg0(data_at + 0x00E), 0x1238);
    for (uint32_t op = 0; op < 16; op++) {
        write_u16(kseg0(data_at + 0x010 + 2 * op), handler_entries[op]);
    }
}

void AudioTask::prepare(const std::vector<Command>& list, uint32_t data_size) {
    for (size_t i = 0; i < list.size(); i++) {
        write_u32(kseg0(list_at + 8 * (uint32_t)i), list[i].w0);
        write_u32(kseg0(list_at + 8 * (uint32_t)i + 4), list[i].w1);
    }
    const uint32_t task[16] = {2, 0, 0, 0, text_at, 0x1000, data_at, 0x800, 0, 0, 0, 0, list_at, data_size, 0, 0};
    for (uint32_t i = 0; i < 16; i++) {
        write_u32(kseg0(task_at + 4 * i), task[i]);
    }
    // The runner: the task record at DMEM 0xFC0, the microcode data at 0.
    for (uint32_t i = 0; i < 16; i++) {
        game::dmem_store_u32(0xFC0 + 4 * i, 0, read_u32(kseg0(task_at + 4 * i)));
    }
    // The image ends at 0xF80, below the task record at 0xFC0, so this copy leaves the record
    // intact.
    for (uint32_t i = 0; i < data_bytes; i++) {
        game::dmem_byte(i) = read_u8(kseg0((data_at & 0xFFFFF8) + i));
    }
}

} // namespace test

#include "jit_unwind.h"

#include <cstring>
#include <vector>

extern "C" void __register_frame(void* begin);
extern "C" void __deregister_frame(void* begin);

namespace mipsrecomp::jit {

namespace {

// DWARF call-frame opcodes and x86-64 register numbers.
constexpr uint8_t def_cfa = 0x0C, offset = 0x80;
constexpr uint8_t rbx = 3, rbp = 6, r12 = 12, r13 = 13, r14 = 14, r15 = 15, return_address = 16;

class Buffer {
public:
    void u8(uint8_t v) { bytes.push_back(v); }
    void u32(uint32_t v) { append(&v, 4); }
    void u64(uint64_t v) { append(&v, 8); }
    void append(const void* data, size_t size) {
        auto* p = static_cast<const uint8_t*>(data);
        bytes.insert(bytes.end(), p, p + size);
    }
    // Pads the record that started at `start` to 8 bytes (with DW_CFA_nop)
    // and fills in its length.
    void close(size_t start) {
        while ((bytes.size() - start) % 8 != 0) bytes.push_back(0);
        uint32_t length = uint32_t(bytes.size() - start - 4);
        std::memcpy(bytes.data() + start, &length, 4);
    }
    std::vector<uint8_t> bytes;
};

}  // namespace

std::unique_ptr<uint32_t[]> register_unwind_info(const uint8_t* base, size_t size) {
    Buffer b;
    // Common information entry: the frame every generated function builds.
    // push rbp; mov rbp, rsp; push rbx, r12, r13, r14, r15.
    size_t cie = b.bytes.size();
    b.u32(0);  // length
    b.u32(0);  // CIE id
    b.u8(1);   // version
    b.append("zR", 3);
    b.u8(1);                // code alignment
    b.u8(0x78);             // data alignment -8
    b.u8(return_address);
    b.u8(1);                // augmentation data length
    b.u8(0x00);             // FDE addresses: absolute, 8 bytes
    b.u8(def_cfa);
    b.u8(rbp);
    b.u8(16);               // CFA = rbp + 16
    const uint8_t saved[][2] = {{return_address, 1}, {rbp, 2}, {rbx, 3}, {r12, 4}, {r13, 5}, {r14, 6}, {r15, 7}};
    for (const auto& [reg, slot] : saved) {
        b.u8(offset | reg);
        b.u8(slot);         // at CFA - 8 * slot
    }
    b.close(cie);

    // One description for the whole block.
    size_t fde = b.bytes.size();
    b.u32(0);
    b.u32(uint32_t(fde + 4 - cie));  // back to the CIE
    b.u64(reinterpret_cast<uintptr_t>(base));
    b.u64(size);
    b.u8(0);  // no augmentation data
    b.close(fde);
    b.u32(0);  // end of the list

    auto info = std::make_unique<uint32_t[]>(b.bytes.size() / 4);
    std::memcpy(info.get(), b.bytes.data(), b.bytes.size());
    __register_frame(info.get());
    return info;
}

void withdraw_unwind_info(std::unique_ptr<uint32_t[]> info) {
    if (info) __deregister_frame(info.get());
}

}  // namespace mipsrecomp::jit

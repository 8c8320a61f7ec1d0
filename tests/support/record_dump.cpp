/*
 * Copies a record's fields out of console RAM at construction into a flat list of names, kinds and
 * raw bits. Comparing and printing use that list alone, so later writes to RAM do not alter a
 * snapshot.
 */
#include "support/record_dump.h"

#include <bit>
#include <cstdio>

namespace test {

RecordSnapshot::RecordSnapshot(uint8_t* rdram, game::vaddr record, std::span<const game::FieldInfo> fields) {
    for (const game::FieldInfo& f : fields) {
        const uint32_t width = game::field_width(f.kind);
        for (uint32_t i = 0; i < f.count; i++) {
            const game::vaddr a = record + f.offset + i * width;
            // A width other than 1 or 2 is read as one 32-bit word.
            const uint32_t bits = width == 1   ? game::read_u8(rdram, a)
                                  : width == 2 ? game::read_u16(rdram, a)
                                               : game::read_u32(rdram, a);
            values_.push_back({f.count == 1 ? f.name : std::string(f.name) + "[" + std::to_string(i) + "]", f.kind, bits});
        }
    }
}

std::vector<std::string> RecordSnapshot::changed_since(const RecordSnapshot& before) const {
    std::vector<std::string> out;
    // Entries pair up by position, so both snapshots must come from the same field list.
    for (size_t i = 0; i < values_.size() && i < before.values_.size(); i++) {
        // Bits are compared, so a float going from 0 to -0 counts as changed.
        if (values_[i].bits != before.values_[i].bits) out.push_back(values_[i].name);
    }
    return out;
}

std::string RecordSnapshot::describe() const {
    std::string out;
    char text[64];
    for (const Value& v : values_) {
        if (v.kind == game::FieldKind::f32) {
            std::snprintf(text, sizeof text, "%g", std::bit_cast<float>(v.bits));
        } else {
            std::snprintf(text, sizeof text, "0x%X", v.bits);
        }
        out += v.name + " = " + text + "\n";
    }
    return out;
}

} // namespace test

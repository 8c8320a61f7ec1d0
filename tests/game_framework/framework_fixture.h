#pragma once
// A console with a heap and a synthetic cartridge for the level set-up
// routines, with helpers to plant a level header and to read back the
// calls made among a set of addresses.
#include <algorithm>
#include <cstdint>
#include <ostream>
#include <sstream>

#include <gtest/gtest.h>
#include <vector>

#include "game/frame.h"
#include "game/framework/state_resets.h"
#include "support/cartridge_fixture.h"

namespace framework_test {

using game::vaddr;

struct Logged {
    uint32_t vram;
    std::vector<uint32_t> args;  // a0-a3, then the stack words

    bool operator==(const Logged&) const = default;
};

inline void PrintTo(const Logged& l, std::ostream* os) {
    *os << std::hex << "\n  0x" << l.vram << "(";
    for (size_t i = 0; i < l.args.size(); i++) *os << (i ? ", 0x" : "0x") << l.args[i];
    *os << ")" << std::dec;
}

// Compares two call logs and names the first call where they part.
inline ::testing::AssertionResult same_log(const std::vector<Logged>& actual, const std::vector<Logged>& expected) {
    for (size_t i = 0; i < actual.size() || i < expected.size(); i++) {
        if (i < actual.size() && i < expected.size() && actual[i] == expected[i]) continue;
        std::ostringstream out;
        out << "call " << i << ": ";
        if (i < actual.size()) PrintTo(actual[i], &out);
        else out << "(none)";
        out << " where the log expects ";
        if (i < expected.size()) PrintTo(expected[i], &out);
        else out << "(none)";
        return ::testing::AssertionFailure() << out.str();
    }
    return ::testing::AssertionSuccess();
}

class FrameworkFixture : public test::CartridgeFixture {
protected:
    static constexpr vaddr header_block = 0x80600000;
    static constexpr vaddr progress_block = 0x80600400;

    void SetUp() override {
        CartridgeFixture::SetUp();
        write_u32(game::state_data::level_info_header, header_block);
        write_u32(0x800D2E4C, progress_block);
    }

    // The calls made, in order, to the addresses the expectation names (or
    // to the routines watched), with as many argument words as each
    // expectation names.
    std::vector<Logged> log_of(const std::vector<Logged>& expected, const test::RoutineList& watched = {}) const {
        std::vector<Logged> out;
        for (const auto& c : neighbours.calls()) {
            const Logged* match = nullptr;
            for (const Logged& e : expected) {
                if (e.vram == c.vram) {
                    match = &e;
                    break;
                }
            }
            const bool seen = std::any_of(watched.begin(), watched.end(),
                                          [&](const game::RoutineShape* r) { return r->address == c.vram; });
            if (match == nullptr && !seen) continue;
            // Each word where the callee's declaration puts it; naming more than it takes throws.
            out.push_back({c.vram, match != nullptr ? declared_words(c, std::min<size_t>(match->args.size(), 8))
                                                    : std::vector<uint32_t>{}});
        }
        return out;
    }
};

} // namespace framework_test

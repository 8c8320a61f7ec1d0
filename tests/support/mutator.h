#pragma once
// Seeded mutations of text inputs for parser robustness runs: the same seed
// gives the same inputs on every machine.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace test {

class Mutator {
public:
    explicit Mutator(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 7;
        state_ ^= state_ << 17;
        return state_;
    }
    std::size_t below(std::size_t n) { return n ? next() % n : 0; }

    // One to four edits: flip, insert, delete, duplicate a slice, or splice
    // a token the grammar cares about.
    std::string mutate(std::string s, const std::vector<std::string>& tokens) {
        for (int edits = 1 + static_cast<int>(below(4)); edits > 0; --edits) {
            std::size_t at = below(s.size() + 1);
            switch (below(5)) {
            case 0:
                if (!s.empty()) s[below(s.size())] = static_cast<char>(next());
                break;
            case 1: s.insert(at, 1, static_cast<char>(next())); break;
            case 2: s.erase(at, below(8)); break;
            case 3: {
                std::size_t len = below(16);
                s.insert(at, s.substr(below(s.size() + 1), len));
                break;
            }
            default: s.insert(at, tokens[below(tokens.size())]); break;
            }
        }
        return s.size() > 4096 ? s.substr(0, 4096) : s;
    }

private:
    std::uint64_t state_;
};

} // namespace test

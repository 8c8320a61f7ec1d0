#pragma once
// Seeded mutations of text inputs for the parsers' mutation tests: the same
// seed gives the same inputs on every machine.
#include <cstdint>
#include <string>
#include <vector>

namespace test {

class Mutator {
public:
    explicit Mutator(uint64_t seed) : state(seed != 0 ? seed : 1) {}

    uint64_t next() {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    }
    size_t below(size_t n) { return n != 0 ? next() % n : 0; }

    // One to four edits: a byte changed, inserted or removed, a run removed
    // or repeated, or one of `tokens` spliced in. The result is cut to
    // `max_size` bytes.
    std::string mutate(std::string text, const std::vector<std::string>& tokens, size_t max_size = 8192) {
        for (int edits = 1 + static_cast<int>(below(4)); edits > 0; edits--) {
            const size_t at = below(text.size() + 1);
            switch (below(6)) {
                case 0:
                    if (!text.empty()) {
                        text[below(text.size())] = static_cast<char>(next());
                    }
                    break;
                case 1: text.insert(at, 1, static_cast<char>(next())); break;
                case 2: text.erase(at, 1); break;
                case 3: text.erase(at, below(32)); break;
                case 4: text.insert(at, text.substr(below(text.size() + 1), below(48))); break;
                default:
                    if (!tokens.empty()) {
                        text.insert(at, tokens[below(tokens.size())]);
                    }
                    break;
            }
        }
        if (text.size() > max_size) {
            text.resize(max_size);
        }
        return text;
    }

private:
    uint64_t state;
};

} // namespace test

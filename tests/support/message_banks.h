#pragma once
// The front end's message banks for tests: text blocks built from strings
// (zero-terminated, with as many padding zeros after each as asked), served
// by a fake of the asset loader at its console address that copies the
// block for (28, language, entry) into a level block of the game heap and
// reports its size, as the cartridge's asset directory would. Entries
// nobody put are missing: the loader reports size 0 and no block.
#include <cstdint>
#include <initializer_list>
#include <map>
#include <string_view>
#include <utility>
#include <vector>

#include "support/neighbours.h"

namespace test {

std::vector<uint8_t> text_block(std::initializer_list<std::string_view> strings, uint32_t zeros_after = 1);

class MessageBanks {
public:
    void put(uint32_t language, uint32_t entry, std::vector<uint8_t> block);
    // Enters the fake asset loader; `neighbours` must outlive the use.
    void serve(Neighbours& neighbours);
    uint32_t loads() const { return loads_; }

private:
    std::map<std::pair<uint32_t, uint32_t>, std::vector<uint8_t>> blocks_;
    uint32_t loads_ = 0;
};

} // namespace test

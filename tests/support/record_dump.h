#pragma once
// Snapshots of a game record's named fields, so a test can say which fields
// a call changed (and print them when it fails) instead of checking every
// untouched field by hand.
#include <span>
#include <string>
#include <vector>

#include "game/record_view.h"

namespace test {

class RecordSnapshot {
public:
    RecordSnapshot(uint8_t* rdram, game::vaddr record, std::span<const game::FieldInfo> fields);

    // The names of the fields whose value differs from `before`; an array
    // field's element i is named "name[i]".
    std::vector<std::string> changed_since(const RecordSnapshot& before) const;

    // Every field and its value, one "name = value" line each.
    std::string describe() const;

private:
    struct Value {
        std::string name;
        game::FieldKind kind;
        uint32_t bits;
    };
    std::vector<Value> values_;
};

} // namespace test

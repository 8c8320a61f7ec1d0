#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "hostui/slot_map.h"

namespace {

using Map = hostui::SlotMap<int>;
using Id = Map::Id;

Id add(Map& map, int value) {
    const std::optional<Id> id = map.emplace(value);
    EXPECT_TRUE(id.has_value());
    return id.value_or(0);
}

TEST(SlotMap, IdsAreIndexAndVersionAndGoStaleWhenErased) {
    Map map;
    EXPECT_EQ(map.get(0x00100000), nullptr);  // empty map: nothing resolves
    const Id first = add(map, 10);
    const Id second = add(map, 20);
    EXPECT_EQ(first, 0x00100000u);
    EXPECT_EQ(second, 0x00100001u);
    ASSERT_NE(map.get(second), nullptr);
    EXPECT_EQ(*map.get(second), 20);
    // The two top bits are the caller's tag and take no part in lookups.
    EXPECT_EQ(map.get(second | 0xC0000000u), map.get(second));

    EXPECT_EQ(map.erase(first), Map::erased);
    EXPECT_EQ(map.get(first), nullptr);
    EXPECT_EQ(map.erase(first), Map::not_found);
    EXPECT_EQ(map.size(), 1u);

    // Version 0 never names anything; a version above the slot's neither.
    const Id forged[] = {second & 0x000FFFFFu, (second & 0x000FFFFFu) | (2u << 20), 0x00100002u /* never issued */};
    for (Id id : forged) {
        EXPECT_EQ(map.get(id), nullptr) << std::hex << id;
        EXPECT_EQ(map.erase(id), Map::not_found) << std::hex << id;
        EXPECT_FALSE(map.pop(id).has_value()) << std::hex << id;
    }
    EXPECT_EQ(map.size(), 1u);
}

TEST(SlotMap, FreedIdsComeBackOldestFirstOnlyWhenMoreThan64Wait) {
    struct Case {
        int created;
        int erased;
        Id next;
    } cases[] = {
        {100, 100, 0x00200000},  // index 0 at version 2
        {65, 65, 0x00200000},
        {64, 64, 0x00100040},  // 64 waiting is not enough: a new index
        {10, 10, 0x0010000A},
        {100, 50, 0x00100064},
    };
    for (const Case& c : cases) {
        Map map;
        std::vector<Id> ids;
        for (int i = 0; i < c.created; ++i) {
            ids.push_back(add(map, i));
        }
        for (int i = 0; i < c.erased; ++i) {
            map.erase(ids[i]);
        }
        EXPECT_EQ(add(map, -1), c.next) << c.created << " created, " << c.erased << " erased";
    }

    // Reuse follows the order of freeing, not the order of indices.
    Map map;
    std::vector<Id> ids;
    for (int i = 0; i < 70; ++i) {
        ids.push_back(add(map, i));
    }
    for (int i = 69; i >= 0; --i) {
        map.erase(ids[i]);
    }
    EXPECT_EQ(add(map, 0), 0x00200045u);
    EXPECT_EQ(add(map, 0), 0x00200044u);
}

TEST(SlotMap, ValuesKeepTheirAddressAcrossPages) {
    Map map;
    const Id first = add(map, 7);
    const int* address = map.get(first);
    Id id = 0;
    for (int i = 1; i <= 4096; ++i) {
        id = add(map, i);
    }
    EXPECT_EQ(id, 0x00101000u);  // the 4,097th value opens the second page
    EXPECT_EQ(map.get(first), address);
    EXPECT_EQ(*map.get(id), 4096);
}

TEST(SlotMap, ASlotRetiresAfterVersion1023AndAFullyRetiredPageIsFreed) {
    Map map;
    // Churn: each value is erased at once, so every slot of the first page
    // cycles through its versions until it retires.
    std::vector<Id> retired_ids;
    int released = 0;
    Id last_page0_id = 0;
    while (released == 0) {
        const Id id = add(map, 1);
        if (map.get(id) == nullptr) {
            FAIL() << "a fresh id does not resolve";
        }
        EXPECT_NE(id >> 20 & 0x3FF, 0u);
        const Map::EraseResult result = map.erase(id);
        if ((id & 0xFFFFF) < 4096) {
            last_page0_id = id;
            if ((id >> 20 & 0x3FF) == 1023 && retired_ids.size() < 3) {
                retired_ids.push_back(id);
            }
        }
        released += result == Map::erased_and_page_released;
        ASSERT_LT(map.size(), 2u);
        ASSERT_LT(id & 0xFFFFF, 3u * 4096) << "retired slots must stop being handed out";
    }
    EXPECT_EQ(last_page0_id >> 20 & 0x3FF, 1023u);
    ASSERT_EQ(retired_ids.size(), 3u);

    // A retired slot is never handed out again: none of the next ids lie on
    // the first page, and its old ids resolve to nothing.
    for (int i = 0; i < 5000; ++i) {
        const Id id = add(map, i);
        ASSERT_GE(id & 0xFFFFF, 4096u);
    }
    for (Id id : retired_ids) {
        EXPECT_EQ(map.get(id), nullptr);
        EXPECT_EQ(map.erase(id), Map::not_found);
    }
    for (Id version : {1u, 500u, 1023u}) {
        EXPECT_EQ(map.get(version << 20 | 17), nullptr);
    }
    std::size_t live = 0;
    for (auto [id, value] : map) {
        EXPECT_GE(id & 0xFFFFF, 4096u);
        ++live;
    }
    EXPECT_EQ(live, 5000u);
}

TEST(SlotMap, RefusesWhenEveryIndexIsTaken) {
    Map map;
    Id id = 0;
    for (std::uint32_t i = 0; i < 256u * 4096u; ++i) {
        id = add(map, 1);
    }
    EXPECT_EQ(id, 0x001FFFFFu);
    EXPECT_FALSE(map.emplace(2).has_value());
    EXPECT_EQ(map.size(), 256u * 4096u);

    // With the index space used up, a freed index is reused even though
    // fewer than 65 wait.
    ASSERT_EQ(map.erase(0x00100123), Map::erased);
    EXPECT_EQ(add(map, 3), 0x00200123u);
    EXPECT_FALSE(map.emplace(4).has_value());
}

// Counts constructions and destructions of its values.
struct Tracked {
    static inline std::vector<int> destroyed;
    int tag;
    explicit Tracked(int t) : tag(t) {}
    Tracked(Tracked&& other) noexcept : tag(other.tag) { other.tag = -1; }
    ~Tracked() {
        if (tag >= 0) {
            destroyed.push_back(tag);
        }
    }
};

TEST(SlotMap, ValuesAreDestroyedOnceAndIteratedInIndexOrder) {
    Tracked::destroyed.clear();
    {
        hostui::SlotMap<Tracked> map;
        std::vector<Id> ids;
        for (int i = 0; i < 6; ++i) {
            ids.push_back(*map.emplace(i));
        }
        map.erase(ids[1]);
        EXPECT_EQ(Tracked::destroyed, std::vector<int>{1});

        std::optional<Tracked> taken = map.pop(ids[3]);
        ASSERT_TRUE(taken.has_value());
        EXPECT_EQ(taken->tag, 3);
        EXPECT_EQ(Tracked::destroyed, std::vector<int>{1});  // moved out, not destroyed
        EXPECT_EQ(map.get(ids[3]), nullptr);
        taken.reset();

        std::vector<std::pair<Id, int>> visited;
        for (auto [id, value] : map) {
            visited.emplace_back(id, value->tag);
        }
        EXPECT_EQ(visited, (std::vector<std::pair<Id, int>>{
                               {ids[0], 0}, {ids[2], 2}, {ids[4], 4}, {ids[5], 5}}));
        Tracked::destroyed.clear();
    }
    EXPECT_EQ(Tracked::destroyed, (std::vector<int>{0, 2, 4, 5}));

    // Owning pointers: erase deletes, pop hands the object over.
    hostui::SlotMap<std::unique_ptr<Tracked>> owners;
    const Id a = *owners.emplace(std::make_unique<Tracked>(10));
    const Id b = *owners.emplace(std::make_unique<Tracked>(11));
    Tracked::destroyed.clear();
    std::optional<std::unique_ptr<Tracked>> object = owners.pop(b);
    ASSERT_TRUE(object && *object);
    EXPECT_EQ((*object)->tag, 11);
    owners.erase(a);
    EXPECT_EQ(Tracked::destroyed, std::vector<int>{10});
}

} // namespace

// float3 and float4 through JSON arrays: what reads, what raises, and what a
// failed read leaves behind.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "prism/json_vectors.h"

namespace {

using nlohmann::json;
using namespace Prism;

// JSON true becomes 1 and false becomes 0; the fifth element of the float4 input has no lane to go
// to and raises nothing.
TEST(JsonVectors, ReadsNumbersAndBooleansAndIgnoresExtraElements) {
    float3 v3{9, 9, 9};
    fromJsonFloat3(json::parse("[1, 2.5, true]"), v3);
    EXPECT_EQ(v3.x, 1.0f);
    EXPECT_EQ(v3.y, 2.5f);
    EXPECT_EQ(v3.z, 1.0f);

    float4 v4;
    fromJsonFloat4(json::parse("[1, 2, 3, 4, 5]"), v4);
    EXPECT_EQ(v4, (float4{1, 2, 3, 4}));
    // 18446744073709551615 is 2^64 - 1, which a float rounds to 2^64. The literal in the expected
    // value rounds the same way, so equality holds.
    fromJsonFloat4(json::parse("[-1, 18446744073709551615, false, 0.125]"), v4);
    EXPECT_EQ(v4, (float4{-1, 18446744073709551615.0f, 0, 0.125f}));
}

TEST(JsonVectors, FailedReadsRaiseAndKeepWhatWasReadBefore) {
    struct Case {
        const char* json;
        int id; // the library's error id
        float3 after;
    };
    // Lanes are read in the order x, y, z, so a 9 that remains marks a lane the read never
    // reached. With "[1, \"2\", 3]", x becomes 1, the string raises 302, and z stays 9 although
    // its element is a number.
    const Case cases[] = {
        {"[1, 2]", 401, {1, 2, 9}},
        {"[1, \"2\", 3]", 302, {1, 9, 9}},
        {"[1, 2, null]", 302, {1, 2, 9}},
        {"[[1], 2, 3]", 302, {9, 9, 9}},
        {R"({"x": 1, "y": 2, "z": 3})", 304, {9, 9, 9}},
        {"3", 304, {9, 9, 9}},
    };
    for (const Case& c : cases) {
        float3 v{9, 9, 9};
        try {
            fromJsonFloat3(json::parse(c.json), v);
            ADD_FAILURE() << c.json << " was read";
        } catch (const json::exception& e) {
            EXPECT_EQ(e.id, c.id) << c.json << ": " << e.what();
        }
        EXPECT_EQ(v.x, c.after.x) << c.json;
        EXPECT_EQ(v.y, c.after.y) << c.json;
        EXPECT_EQ(v.z, c.after.z) << c.json;
    }
    float4 v4{};
    EXPECT_THROW(fromJsonFloat4(json::parse("[1, 2, 3]"), v4), json::out_of_range);
}

TEST(JsonVectors, WritingReplacesAnyValueByAnArrayOfNumbers) {
    json j = json::parse(R"({"keep": "nothing"})");
    toJsonFloat3(j, float3{1.5f, -2, 0.1f});
    ASSERT_TRUE(j.is_array());
    ASSERT_EQ(j.size(), 3u);
    EXPECT_TRUE(j[0].is_number_float());
    // 0.1f widened to double differs from the double 0.1, so this shows that the float's own value
    // is stored.
    EXPECT_EQ(j[2].get<double>(), double(0.1f));

    toJsonFloat4(j, float4{1, 2, 3, 4});
    // The ".0" endings show floating-point elements; integers would be dumped as 1,2,3,4.
    EXPECT_EQ(j.dump(), "[1.0,2.0,3.0,4.0]");
    float4 back;
    fromJsonFloat4(j, back);
    EXPECT_EQ(back, (float4{1, 2, 3, 4}));
}

} // namespace

/*
 * Checks the renderer's settings record: reading it from JSON, clamping it, choosing a back end
 * and writing it out. Loading and saving keep numbers that are out of range; only validate brings
 * them back within limits, so the three steps are tested apart. A load either succeeds and
 * replaces the whole record, or fails, prints one line to standard error and leaves the defaults.
 * The last tests compare saved text with a stored file and read a saved record back.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>

#include "prism/user_configuration.h"

namespace {

using Prism::UserConfiguration;
using Config = UserConfiguration;

// One row of the load table. The expected record is described as edits to a default one, so a row
// names only the fields its text changes.
struct LoadCase {
    const char* name;
    std::string text;
    bool result;
    std::function<void(Config&)> expected;  // applied to the defaults
    // A fragment to look for, not the whole message, because the rest of the text comes from the
    // JSON library.
    std::string error;                      // expected in standard error; "" for none
};

// For rows that must end with plain defaults, either because the load failed or because the text
// set nothing.
void unchanged(Config&) {}

TEST(UserConfiguration, LoadTable) {
    // Enum fields given as text never fail a load: an unknown string, a number or null becomes the
    // field's lowest value, as "vulkan" gives D3D12 and "MSAA 4X" gives None. displayBuffering is
    // stored as a number instead. There 4294967297 is 2^32 + 1, whose low 32 bits are 1, which is
    // Triple, and 1.9 is cut to 1 as well. Numbers, floats and switches of the wrong type do fail,
    // and then even keys that were read before the bad one are dropped.
    const LoadCase cases[] = {
        {"empty stream", "", false, unchanged, "JSON parsing error: [json.exception.parse_error.101] parse error"},
        {"empty object", "{}", true, unchanged, ""},
        {"no configuration member", R"({"window": {"width": 3}})", true, unchanged, ""},
        {"unknown members ignored", R"({"configuration": {"future": 1, "developerMode": true}})", true,
         [](Config& c) { c.developerMode = true; }, ""},
        {"second value not read", R"({"configuration": {"developerMode": true}} {"configuration": {}})", true,
         [](Config& c) { c.developerMode = true; }, ""},
        {"stray text after the value", R"({"configuration": {"developerMode": true}} }}garbage)", true,
         [](Config& c) { c.developerMode = true; }, ""},
        {"comment inside the value", R"({"configuration": /* note */ {}})", false, unchanged, "parse error"},
        {"top-level array", "[1, 2]", false, unchanged, "cannot use value() with array"},
        {"configuration a number", R"({"configuration": 5})", false, unchanged, "cannot use value() with number"},
        {"configuration null", R"({"configuration": null})", false, unchanged, "cannot use value() with null"},
        {"enum strings are case-sensitive", R"({"configuration": {"graphicsAPI": "vulkan"}})", true,
         [](Config& c) { c.graphicsAPI = Config::GraphicsAPI::D3D12; }, ""},
        {"enum given as a number", R"({"configuration": {"graphicsAPI": 1}})", true,
         [](Config& c) { c.graphicsAPI = Config::GraphicsAPI::D3D12; }, ""},
        {"enum null", R"({"configuration": {"filtering": null}})", true,
         [](Config& c) { c.filtering = Config::Filtering::Nearest; }, ""},
        {"Metal is read as it is", R"({"configuration": {"graphicsAPI": "Metal"}})", true,
         [](Config& c) { c.graphicsAPI = Config::GraphicsAPI::Metal; }, ""},
        {"near miss string", R"({"configuration": {"antialiasing": "MSAA 4X"}})", true,
         [](Config& c) { c.antialiasing = Config::Antialiasing::None; }, ""},
        {"every enum string",
         R"({"configuration": {"graphicsAPI": "Vulkan", "resolution": "Manual", "antialiasing": "MSAA8X",
             "filtering": "Linear", "aspectRatio": "Expand", "extAspectRatio": "Manual", "upscale2D": "All",
             "refreshRate": "Display", "internalColorFormat": "High", "hardwareResolve": "Enabled"}})",
         true,
         [](Config& c) {
             c.graphicsAPI = Config::GraphicsAPI::Vulkan;
             c.resolution = Config::Resolution::Manual;
             c.antialiasing = Config::Antialiasing::MSAA8X;
             c.filtering = Config::Filtering::Linear;
             c.aspectRatio = Config::AspectRatio::Expand;
             // Both aspect ratio fields share one enum, so they get different values here; with
             // equal ones, a mix-up of the two keys would go unnoticed.
             c.extAspectRatio = Config::AspectRatio::Manual;
             c.upscale2D = Config::Upscale2D::All;
             c.refreshRate = Config::RefreshRate::Display;
             c.internalColorFormat = Config::InternalColorFormat::High;
             c.hardwareResolve = Config::HardwareResolve::Enabled;
         },
         ""},
        {"display buffering rejects booleans", R"({"configuration": {"displayBuffering": true}})", false, unchanged,
         "type must be number, but is boolean"},
        {"display buffering keeps the low 32 bits", R"({"configuration": {"displayBuffering": 4294967297}})", true,
         [](Config& c) { c.displayBuffering = Config::DisplayBuffering::Triple; }, ""},
        {"display buffering truncates", R"({"configuration": {"displayBuffering": 1.9}})", true,
         [](Config& c) { c.displayBuffering = Config::DisplayBuffering::Triple; }, ""},
        {"integer settings accept booleans", R"({"configuration": {"refreshRateTarget": true}})", true,
         [](Config& c) { c.refreshRateTarget = 1; }, ""},
        {"integer settings truncate", R"({"configuration": {"refreshRateTarget": 59.9, "downsampleMultiplier": -2.5}})",
         true,
         [](Config& c) {
             // Fractions are cut towards zero: 59.9 gives 59 and -2.5 gives -2, where rounding
             // down would give -3.
             c.refreshRateTarget = 59;
             c.downsampleMultiplier = -2;
         },
         ""},
        {"huge fractions saturate", R"({"configuration": {"refreshRateTarget": 1e20, "downsampleMultiplier": -1e20}})",
         true,
         [](Config& c) {
             // 1e20 does not fit in 32 bits. Converting such a double directly is undefined in
             // C++, so the load has to limit it first, and it lands on the nearest end of the
             // range.
             c.refreshRateTarget = INT32_MAX;
             c.downsampleMultiplier = INT32_MIN;
         },
         ""},
        {"integer setting as a string", R"({"configuration": {"refreshRateTarget": "60"}})", false, unchanged,
         "type must be number, but is string"},
        {"integer setting null", R"({"configuration": {"downsampleMultiplier": null}})", false, unchanged,
         "type must be number, but is null"},
        {"floats accept integers", R"({"configuration": {"resolutionMultiplier": 3, "aspectTarget": 0}})", true,
         [](Config& c) {
             // Whole JSON numbers are fine for floating-point fields. The aspect target stays 0
             // here although validate would raise it, since loading does not clamp.
             c.resolutionMultiplier = 3.0;
             c.aspectTarget = 0.0;
         },
         ""},
        {"float setting as a boolean", R"({"configuration": {"aspectTarget": false}})", false, unchanged,
         "type must be number, but is boolean"},
        {"switches accept only booleans", R"({"configuration": {"threePointFiltering": 1}})", false, unchanged,
         "type must be boolean, but is number"},
        {"a late failure discards earlier keys",
         R"({"configuration": {"graphicsAPI": "Vulkan", "resolutionMultiplier": 4.0, "developerMode": "yes"}})", false,
         unchanged, "type must be boolean, but is string"},
    };
    for (const LoadCase& c : cases) {
        Config expected;
        c.expected(expected);
        // Start from a changed record: a load replaces every field.
        Config loaded;
        // Flipping the switch makes it differ from the default whatever the default is, so a load
        // that left old fields in place would fail the comparison, even in rows where the load
        // itself fails.
        loaded.developerMode = !loaded.developerMode;
        loaded.refreshRateTarget = 144;
        std::istringstream in(c.text);
        // The capture surrounds the load alone. Googletest allows one capture of standard error at
        // a time, so each pass must end its own before the next row starts another.
        testing::internal::CaptureStderr();
        const bool result = loaded.load(in);
        const std::string error = testing::internal::GetCapturedStderr();
        EXPECT_EQ(result, c.result) << c.name;
        EXPECT_EQ(loaded, expected) << c.name;
        // Rows without an error text also require silence: unknown members or odd enum values must
        // not print a warning.
        if (c.error.empty()) {
            EXPECT_EQ(error, "") << c.name;
        } else {
            // Searching backwards from position 0 can match only at the very start, so this tests
            // for a prefix.
            EXPECT_EQ(error.rfind("JSON parsing error: ", 0), 0u) << c.name << ": " << error;
            EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
            EXPECT_EQ(error.back(), '\n') << c.name;
        }
    }
}

// One record goes in below the ranges and one above them, so each clamped field is seen at both of
// its limits. Metal and the untouched defaults follow as special cases.
TEST(UserConfiguration, ValidateClampsEveryField) {
    Config low;
    low.graphicsAPI = Config::GraphicsAPI(-1);
    low.resolution = Config::Resolution(-5);
    low.displayBuffering = Config::DisplayBuffering(-1);
    // The extreme value checks that clamping works for any distance below the range, not just for
    // one step.
    low.antialiasing = Config::Antialiasing(INT32_MIN);
    low.filtering = Config::Filtering(-1);
    low.aspectRatio = Config::AspectRatio(-1);
    low.extAspectRatio = Config::AspectRatio(-2);
    low.upscale2D = Config::Upscale2D(-1);
    low.refreshRate = Config::RefreshRate(-1);
    low.internalColorFormat = Config::InternalColorFormat(-1);
    low.hardwareResolve = Config::HardwareResolve(-1);
    low.resolutionMultiplier = -1.0;
    // Zero is already too low for this field, whose smallest value is 1.
    low.downsampleMultiplier = 0;
    low.aspectTarget = 0.0;
    low.extAspectTarget = -3.0;
    low.refreshRateTarget = 1;
    low.threePointFiltering = false;
    low.validate();
    EXPECT_EQ(low.graphicsAPI, Config::GraphicsAPI::D3D12);
    EXPECT_EQ(low.resolution, Config::Resolution::Original);
    EXPECT_EQ(low.displayBuffering, Config::DisplayBuffering::Double);
    EXPECT_EQ(low.antialiasing, Config::Antialiasing::None);
    EXPECT_EQ(low.filtering, Config::Filtering::Nearest);
    EXPECT_EQ(low.aspectRatio, Config::AspectRatio::Original);
    EXPECT_EQ(low.extAspectRatio, Config::AspectRatio::Original);
    EXPECT_EQ(low.upscale2D, Config::Upscale2D::Original);
    EXPECT_EQ(low.refreshRate, Config::RefreshRate::Original);
    EXPECT_EQ(low.internalColorFormat, Config::InternalColorFormat::Standard);
    EXPECT_EQ(low.hardwareResolve, Config::HardwareResolve::Disabled);
    // Unlike the aspect targets, the resolution multiplier may be zero, so -1.0 rises only to 0.0.
    EXPECT_EQ(low.resolutionMultiplier, 0.0);
    EXPECT_EQ(low.downsampleMultiplier, 1);
    // The lower limit is 0.1 in single precision, and this is that number widened to double.
    // Comparing with the double 0.1 would fail, as the two differ from about the ninth decimal on.
    EXPECT_EQ(low.aspectTarget, 0.10000000149011612);
    EXPECT_EQ(low.extAspectTarget, 0.10000000149011612);
    EXPECT_EQ(low.refreshRateTarget, 10);
    EXPECT_FALSE(low.threePointFiltering) << "switches are left alone";

    Config high;
    high.graphicsAPI = Config::GraphicsAPI(7);
    high.resolution = Config::Resolution(3);
    high.displayBuffering = Config::DisplayBuffering(2);
    high.antialiasing = Config::Antialiasing(4);
    high.filtering = Config::Filtering(3);
    high.aspectRatio = Config::AspectRatio(3);
    // The two aspect ratios are clamped separately, so they get different bad values.
    high.extAspectRatio = Config::AspectRatio(INT32_MAX);
    high.upscale2D = Config::Upscale2D(9);
    high.refreshRate = Config::RefreshRate(3);
    high.internalColorFormat = Config::InternalColorFormat(3);
    high.hardwareResolve = Config::HardwareResolve(3);
    high.resolutionMultiplier = 100.0;
    high.downsampleMultiplier = 64;
    high.aspectTarget = 1000.0;
    // Just above the limit, to show that the fractional part is cut as well: 100.5 becomes 100.0.
    high.extAspectTarget = 100.5;
    high.refreshRateTarget = 5000;
    high.validate();
    // Automatic is the highest back end value, so anything larger ends up there. Numbers that are
    // too low become D3D12 instead.
    EXPECT_EQ(high.graphicsAPI, Config::GraphicsAPI::Automatic);
    EXPECT_EQ(high.resolution, Config::Resolution::Manual);
    EXPECT_EQ(high.displayBuffering, Config::DisplayBuffering::Triple);
    EXPECT_EQ(high.antialiasing, Config::Antialiasing::MSAA8X);
    EXPECT_EQ(high.filtering, Config::Filtering::AntiAliasedPixelScaling);
    EXPECT_EQ(high.aspectRatio, Config::AspectRatio::Manual);
    EXPECT_EQ(high.extAspectRatio, Config::AspectRatio::Manual);
    EXPECT_EQ(high.upscale2D, Config::Upscale2D::All);
    EXPECT_EQ(high.refreshRate, Config::RefreshRate::Manual);
    EXPECT_EQ(high.internalColorFormat, Config::InternalColorFormat::Automatic);
    EXPECT_EQ(high.hardwareResolve, Config::HardwareResolve::Automatic);
    EXPECT_EQ(high.resolutionMultiplier, 32.0);
    EXPECT_EQ(high.downsampleMultiplier, 32);
    EXPECT_EQ(high.aspectTarget, 100.0);
    EXPECT_EQ(high.extAspectTarget, 100.0);
    EXPECT_EQ(high.refreshRateTarget, 1000);

    Config metal;
    // Metal is a named value and loading keeps it, but validate replaces it with Automatic. The
    // next test shows that it is reported as unsupported here.
    metal.graphicsAPI = Config::GraphicsAPI::Metal;
    metal.validate();
    EXPECT_EQ(metal.graphicsAPI, Config::GraphicsAPI::Automatic);

    // Validating must not alter a fresh record; otherwise a default set of options would differ
    // from itself after its first check.
    Config defaults, validated;
    validated.validate();
    EXPECT_EQ(validated, defaults) << "the defaults are in range";
}

// Automatic and D3D12 both resolve to Vulkan, and other values pass through unchanged. The number
// 5 has no special treatment and still counts as supported, so the support test rules out Metal
// but is no range check; validate does that work.
TEST(UserConfiguration, BackEndsAndSampleCounts) {
    using API = Config::GraphicsAPI;
    struct Case {
        API choice;
        bool supported;
        API resolved;
    } cases[] = {
        {API::Automatic, true, API::Vulkan},
        {API::D3D12, true, API::Vulkan},  // kept in the file, created as Vulkan here
        {API::Vulkan, true, API::Vulkan},
        {API::Metal, false, API::Metal},
        {API(5), true, API(5)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Config::isGraphicsAPISupported(c.choice), c.supported) << int(c.choice);
        EXPECT_EQ(Config::resolveGraphicsAPI(c.choice), c.resolved) << int(c.choice);
    }
    EXPECT_FALSE(Config::isRunningUnderWine());

    using AA = Config::Antialiasing;
    // Named modes give their own sample count. Values outside the enum, such as 7 or -1, give 1,
    // so a record that was not validated still yields a usable count.
    const std::pair<AA, uint32_t> counts[] = {{AA::None, 1}, {AA::MSAA2X, 2}, {AA::MSAA4X, 4},
                                              {AA::MSAA8X, 8}, {AA(7), 1},      {AA(-1), 1}};
    for (const auto& [aa, samples] : counts) {
        EXPECT_EQ(Config::sampleCountFor(aa), samples) << int(aa);
        // The member function must agree with the static one for the value stored in the record.
        Config c;
        c.antialiasing = aa;
        EXPECT_EQ(c.msaaSampleCount(), samples) << int(aa);
    }
}

TEST(UserConfiguration, SavingTheDefaultsMatchesTheGoldenText) {
    // The macro is joined to the file name as a string literal, so the build has to define it as a
    // quoted path.
    std::ifstream golden(BRIDGE_TEST_DATA "/default_configuration.json");
    ASSERT_TRUE(golden.is_open());
    std::stringstream expected;
    expected << golden.rdbuf();

    std::ostringstream out;
    EXPECT_TRUE(Config().save(out));
    // The whole text is compared, so key order, indentation and the final line ending are part of
    // the format. A change to a default or a new field needs the stored file changed too.
    EXPECT_EQ(out.str(), expected.str());
}

TEST(UserConfiguration, SaveWritesFieldsAsTheyAreAndLoadsBack) {
    Config c;
    c.graphicsAPI = Config::GraphicsAPI::D3D12;
    c.resolution = Config::Resolution::Manual;
    c.displayBuffering = Config::DisplayBuffering::Triple;
    c.antialiasing = Config::Antialiasing::MSAA4X;
    c.resolutionMultiplier = 1.5;
    c.downsampleMultiplier = 3;
    c.filtering = Config::Filtering::Linear;
    c.aspectRatio = Config::AspectRatio::Manual;
    // This needs 17 significant digits to survive as text. If saving wrote fewer, the loaded
    // double would differ and the exact comparison below would fail.
    c.aspectTarget = 2.3333333333333335;
    c.extAspectRatio = Config::AspectRatio::Expand;
    c.extAspectTarget = 0.5;
    c.upscale2D = Config::Upscale2D::All;
    c.threePointFiltering = false;
    c.refreshRate = Config::RefreshRate::Manual;
    c.refreshRateTarget = 144;
    c.internalColorFormat = Config::InternalColorFormat::High;
    c.hardwareResolve = Config::HardwareResolve::Disabled;
    c.idleWorkActive = false;
    c.developerMode = true;
    // The stream keeps separate read and write positions, so the load starts at the beginning of
    // what was just saved.
    std::stringstream text;
    ASSERT_TRUE(c.save(text));
    Config back;
    EXPECT_TRUE(back.load(text));
    EXPECT_EQ(back, c);

    Config outOfRange;
    outOfRange.upscale2D = Config::Upscale2D(9);
    outOfRange.refreshRateTarget = -7;
    std::ostringstream out;
    outOfRange.save(out);
    // 9 has no name, so saving writes the first one, "Original", although validate would have
    // clamped it to All. Validating before saving therefore gives a different file from saving
    // directly.
    EXPECT_NE(out.str().find(R"("upscale2D": "Original")"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find(R"("refreshRateTarget": -7)"), std::string::npos) << "not validated on save";

    std::ostringstream bad;
    // The stream is broken before anything is written; save has to report that through its result.
    bad.setstate(std::ios::badbit);
    EXPECT_FALSE(Config().save(bad));
}

} // namespace

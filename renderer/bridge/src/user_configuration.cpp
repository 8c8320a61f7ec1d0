/*
 * Turns the user's settings into JSON and back, and forces them into their ranges. Reading goes
 * from load through the JSON library's value() and from_json to readJson; writing goes from save
 * to writeJson, with the settings nested under a "configuration" key. load does not clamp, so
 * validate has to follow it. The key strings in readJson and writeJson must agree, or a setting
 * falls back to its default on the next read.
 */
#include "prism/user_configuration.h"

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <cstdio>
#include <iomanip>
#include <istream>
#include <ostream>

#include <nlohmann/json.hpp>

namespace Prism {

using Config = UserConfiguration;

// One table per enumeration, in ascending value order. A value outside the
// table writes the first string; a JSON value matching no string (another
// string, a number, null...) reads as the first value.
NLOHMANN_JSON_SERIALIZE_ENUM(Config::GraphicsAPI, {{Config::GraphicsAPI::D3D12, "D3D12"},
                                                   {Config::GraphicsAPI::Vulkan, "Vulkan"},
                                                   {Config::GraphicsAPI::Metal, "Metal"},
                                                   {Config::GraphicsAPI::Automatic, "Automatic"}})
NLOHMANN_JSON_SERIALIZE_ENUM(Config::Resolution, {{Config::Resolution::Original, "Original"},
                                                  {Config::Resolution::WindowIntegerScale, "WindowIntegerScale"},
                                                  {Config::Resolution::Manual, "Manual"}})
NLOHMANN_JSON_SERIALIZE_ENUM(Config::Antialiasing, {{Config::Antialiasing::None, "None"},
                                                    {Config::Antialiasing::MSAA2X, "MSAA2X"},
                                                    {Config::Antialiasing::MSAA4X, "MSAA4X"},
                                                    {Config::Antialiasing::MSAA8X, "MSAA8X"}})
NLOHMANN_JSON_SERIALIZE_ENUM(Config::Filtering,
                             {{Config::Filtering::Nearest, "Nearest"},
                              {Config::Filtering::Linear, "Linear"},
                              {Config::Filtering::AntiAliasedPixelScaling, "AntiAliasedPixelScaling"}})
NLOHMANN_JSON_SERIALIZE_ENUM(Config::AspectRatio, {{Config::AspectRatio::Original, "Original"},
                                                   {Config::AspectRatio::Expand, "Expand"},
                                                   {Config::AspectRatio::Manual, "Manual"}})
NLOHMANN_JSON_SERIALIZE_ENUM(Config::Upscale2D, {{Config::Upscale2D::Original, "Original"},
                                                 {Config::Upscale2D::ScaledOnly, "ScaledOnly"},
                                                 {Config::Upscale2D::All, "All"}})
NLOHMANN_JSON_SERIALIZE_ENUM(Config::RefreshRate, {{Config::RefreshRate::Original, "Original"},
                                                   {Config::RefreshRate::Display, "Display"},
                                                   {Config::RefreshRate::Manual, "Manual"}})
NLOHMANN_JSON_SERIALIZE_ENUM(Config::InternalColorFormat, {{Config::InternalColorFormat::Standard, "Standard"},
                                                           {Config::InternalColorFormat::High, "High"},
                                                           {Config::InternalColorFormat::Automatic, "Automatic"}})
NLOHMANN_JSON_SERIALIZE_ENUM(Config::HardwareResolve, {{Config::HardwareResolve::Disabled, "Disabled"},
                                                       {Config::HardwareResolve::Enabled, "Enabled"},
                                                       {Config::HardwareResolve::Automatic, "Automatic"}})

// Lets value("configuration", ...) read the inner object.
void from_json(const nlohmann::json& j, UserConfiguration& configuration) {
    // The JSON library finds this overload by argument-dependent lookup, so it has to stay in the
    // namespace of UserConfiguration.
    UserConfiguration::readJson(j, configuration);
}

namespace {

// Pulls a value outside the enumeration to the nearer end: with a last value of 2, -1 becomes 0
// and 7 becomes 2. This relies on the enumerators running from 0 to `last` without gaps.
template <typename Enum>
void clampEnum(Enum& value, Enum last) {
    value = Enum(std::clamp(int32_t(value), int32_t(0), int32_t(last)));
}

// One setting; a missing key gives the default. Integer settings truncate a
// fractional number toward zero, saturating where it does not fit (the JSON
// library's own conversion of such a number is undefined).
template <typename T>
T readSetting(const nlohmann::json& j, const char* key, T fallback) {
    // For these types 59.9 reads as 59, -0.5 as 0 and 1e12 as 2147483647. Whole numbers, and the
    // other setting types, go to value() below.
    if constexpr (std::is_same_v<T, int32_t> || std::is_same_v<T, UserConfiguration::DisplayBuffering>) {
        if (j.is_object()) {
            const auto it = j.find(key);
            if (it != j.end() && it->is_number_float()) {
                const double v = std::trunc(it->get<double>());
                // Clamping would let NaN through, and converting it to an integer is undefined.
                // JSON text cannot spell NaN, so it can only come from a value built in memory.
                if (std::isnan(v)) return T(0);
                // A double holds both 32-bit limits exactly, so the clamped value always fits the
                // cast.
                return T(int32_t(std::clamp(v, double(INT32_MIN), double(INT32_MAX))));
            }
        }
    }
    // Throws when j is not an object or the value has the wrong type, such as a string for a
    // number. The exception passes through readJson and is caught in load.
    return j.value(key, fallback);
}

} // namespace

void UserConfiguration::validate() {
    clampEnum(graphicsAPI, GraphicsAPI::Automatic);
    clampEnum(resolution, Resolution::Manual);
    // This enumeration is stored as a number, so a file can put it out of range. The others are
    // read through their string tables, which yield only listed values.
    clampEnum(displayBuffering, DisplayBuffering::Triple);
    clampEnum(antialiasing, Antialiasing::MSAA8X);
    clampEnum(filtering, Filtering::AntiAliasedPixelScaling);
    clampEnum(aspectRatio, AspectRatio::Manual);
    clampEnum(extAspectRatio, AspectRatio::Manual);
    clampEnum(upscale2D, Upscale2D::All);
    clampEnum(refreshRate, RefreshRate::Manual);
    clampEnum(internalColorFormat, InternalColorFormat::Automatic);
    clampEnum(hardwareResolve, HardwareResolve::Automatic);
    resolutionMultiplier = std::clamp(resolutionMultiplier, 0.0, 32.0);
    // A multiplier of 0 becomes 1 and 40 becomes 32.
    downsampleMultiplier = std::clamp(downsampleMultiplier, 1, 32);
    aspectTarget = std::clamp(aspectTarget, MinimumAspectTarget, 100.0);
    extAspectTarget = std::clamp(extAspectTarget, MinimumAspectTarget, 100.0);
    refreshRateTarget = std::clamp(refreshRateTarget, 10, 1000);
    // Comes after the clamp, so it tests a value inside the enumeration. A file that names Metal
    // ends up as Automatic.
    if (!isGraphicsAPISupported(graphicsAPI)) {
        graphicsAPI = GraphicsAPI::Automatic;
    }
}

uint32_t UserConfiguration::msaaSampleCount() const {
    return sampleCountFor(antialiasing);
}

// D3D12 counts as supported although resolveGraphicsAPI turns it into Vulkan, so a configuration
// that names it keeps that name through validate and save.
bool UserConfiguration::isGraphicsAPISupported(GraphicsAPI api) {
    return api != GraphicsAPI::Metal;
}

// Maps the stored choice to the API to use without changing the setting itself. Metal comes back
// unchanged, because validate is what replaces it.
UserConfiguration::GraphicsAPI UserConfiguration::resolveGraphicsAPI(GraphicsAPI api) {
    switch (api) {
    case GraphicsAPI::Automatic:
    case GraphicsAPI::D3D12:
        return GraphicsAPI::Vulkan;
    default:
        return api;
    }
}

// A fixed answer; nothing is detected at run time.
bool UserConfiguration::isRunningUnderWine() {
    return false;
}

// None, and a value outside the enumeration, count as one sample, so the result is never 0.
uint32_t UserConfiguration::sampleCountFor(Antialiasing antialiasing) {
    switch (antialiasing) {
    case Antialiasing::MSAA2X:
        return 2;
    case Antialiasing::MSAA4X:
        return 4;
    case Antialiasing::MSAA8X:
        return 8;
    default:
        return 1;
    }
}

void UserConfiguration::readJson(const nlohmann::json& j, UserConfiguration& configuration) {
    // Fallbacks come from a default object, not from the caller's current settings: a file with a
    // single key sets that one and returns the rest to their defaults.
    const UserConfiguration d;
    UserConfiguration c;
    // In field order: the first failing conversion ends the read.
    c.graphicsAPI = readSetting(j, "graphicsAPI", d.graphicsAPI);
    c.resolution = readSetting(j, "resolution", d.resolution);
    c.displayBuffering = readSetting(j, "displayBuffering", d.displayBuffering);
    c.antialiasing = readSetting(j, "antialiasing", d.antialiasing);
    c.resolutionMultiplier = readSetting(j, "resolutionMultiplier", d.resolutionMultiplier);
    c.downsampleMultiplier = readSetting(j, "downsampleMultiplier", d.downsampleMultiplier);
    c.filtering = readSetting(j, "filtering", d.filtering);
    c.aspectRatio = readSetting(j, "aspectRatio", d.aspectRatio);
    c.aspectTarget = readSetting(j, "aspectTarget", d.aspectTarget);
    c.extAspectRatio = readSetting(j, "extAspectRatio", d.extAspectRatio);
    c.extAspectTarget = readSetting(j, "extAspectTarget", d.extAspectTarget);
    c.upscale2D = readSetting(j, "upscale2D", d.upscale2D);
    c.threePointFiltering = readSetting(j, "threePointFiltering", d.threePointFiltering);
    c.refreshRate = readSetting(j, "refreshRate", d.refreshRate);
    c.refreshRateTarget = readSetting(j, "refreshRateTarget", d.refreshRateTarget);
    c.internalColorFormat = readSetting(j, "internalColorFormat", d.internalColorFormat);
    c.hardwareResolve = readSetting(j, "hardwareResolve", d.hardwareResolve);
    c.idleWorkActive = readSetting(j, "idleWorkActive", d.idleWorkActive);
    c.developerMode = readSetting(j, "developerMode", d.developerMode);
    // Assigned only once each key has converted, so an exception above leaves the caller's object
    // as it was.
    configuration = c;
}

void UserConfiguration::writeJson(nlohmann::json& j, const UserConfiguration& c) {
    // Drops whatever j held before. The library keeps object keys sorted, so the saved text
    // follows key order, not the order of these lines.
    j = nlohmann::json::object();
    j["graphicsAPI"] = c.graphicsAPI;
    j["resolution"] = c.resolution;
    // Written as a number because this enumeration has no string table; readSetting takes the
    // number back.
    j["displayBuffering"] = int32_t(c.displayBuffering);
    j["antialiasing"] = c.antialiasing;
    j["resolutionMultiplier"] = c.resolutionMultiplier;
    j["downsampleMultiplier"] = c.downsampleMultiplier;
    j["filtering"] = c.filtering;
    j["aspectRatio"] = c.aspectRatio;
    j["aspectTarget"] = c.aspectTarget;
    j["extAspectRatio"] = c.extAspectRatio;
    j["extAspectTarget"] = c.extAspectTarget;
    j["upscale2D"] = c.upscale2D;
    j["threePointFiltering"] = c.threePointFiltering;
    j["refreshRate"] = c.refreshRate;
    j["refreshRateTarget"] = c.refreshRateTarget;
    j["internalColorFormat"] = c.internalColorFormat;
    j["hardwareResolve"] = c.hardwareResolve;
    j["idleWorkActive"] = c.idleWorkActive;
    j["developerMode"] = c.developerMode;
}

// Replaces the settings as a whole. A missing "configuration" key gives the defaults and still
// counts as success, while empty text, or a top level or inner value that is not an object, makes
// the library throw.
bool UserConfiguration::load(std::istream& stream) {
    try {
        nlohmann::json top;
        // Reads one value; text after it is left alone. Comments are errors.
        stream >> top;
        *this = top.value("configuration", UserConfiguration());
    } catch (const nlohmann::json::exception& e) {
        // Syntax errors and wrongly typed settings both end here, and the defaults then replace
        // the earlier settings.
        std::fprintf(stderr, "JSON parsing error: %s\n", e.what());
        *this = UserConfiguration();
        return false;
    }
    // Reaching the end of the text does not set bad(), so a file that ends right after its value
    // still succeeds; only a stream that broke while reading fails.
    return !stream.bad();
}

bool UserConfiguration::save(std::ostream& stream) const {
    nlohmann::json inner;
    writeJson(inner, *this);
    nlohmann::json top;
    top["configuration"] = std::move(inner);
    // The library takes the stream width as its indent, here four spaces per level. The flush in
    // endl brings out a buffered write error before bad() is tested.
    stream << std::setw(4) << top << std::endl;
    return !stream.bad();
}

} // namespace Prism

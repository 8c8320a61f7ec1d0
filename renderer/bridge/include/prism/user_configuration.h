#pragma once
// The settings a user chooses for the renderer, with their defaults, ranges,
// JSON form and a few derived answers (the back end `Automatic` stands for,
// the multisample count of the antialiasing setting).
#include <cstdint>
#include <iosfwd>

#include <nlohmann/json_fwd.hpp>

namespace Prism {

struct UserConfiguration {
    enum class GraphicsAPI : int32_t { D3D12, Vulkan, Metal, Automatic };
    enum class Resolution : int32_t { Original, WindowIntegerScale, Manual };
    enum class DisplayBuffering : int32_t { Double, Triple };
    enum class Antialiasing : int32_t { None, MSAA2X, MSAA4X, MSAA8X };
    enum class Filtering : int32_t { Nearest, Linear, AntiAliasedPixelScaling };
    enum class AspectRatio : int32_t { Original, Expand, Manual };
    enum class Upscale2D : int32_t { Original, ScaledOnly, All };
    enum class RefreshRate : int32_t { Original, Display, Manual };
    enum class InternalColorFormat : int32_t { Standard, High, Automatic };
    enum class HardwareResolve : int32_t { Disabled, Enabled, Automatic };

    // 16/9 and 0.1 as single-precision values widened to double.
    static constexpr double DefaultAspectTarget = double(16.0f / 9.0f);
    static constexpr double MinimumAspectTarget = double(0.1f);

    GraphicsAPI graphicsAPI = GraphicsAPI::Automatic;
    Resolution resolution = Resolution::WindowIntegerScale;
    DisplayBuffering displayBuffering = DisplayBuffering::Double;
    Antialiasing antialiasing = Antialiasing::None;
    double resolutionMultiplier = 2.0;
    int32_t downsampleMultiplier = 1;
    Filtering filtering = Filtering::AntiAliasedPixelScaling;
    AspectRatio aspectRatio = AspectRatio::Original;
    double aspectTarget = DefaultAspectTarget;
    AspectRatio extAspectRatio = AspectRatio::Original;
    double extAspectTarget = DefaultAspectTarget;
    Upscale2D upscale2D = Upscale2D::ScaledOnly;
    bool threePointFiltering = true;
    RefreshRate refreshRate = RefreshRate::Original;
    int32_t refreshRateTarget = 60;
    InternalColorFormat internalColorFormat = InternalColorFormat::Automatic;
    HardwareResolve hardwareResolve = HardwareResolve::Automatic;
    bool idleWorkActive = true;
    bool developerMode = false;

    // Brings every field into its range; an unsupported back end becomes
    // `Automatic`.
    void validate();
    uint32_t msaaSampleCount() const;

    static bool isGraphicsAPISupported(GraphicsAPI api);
    // The back end that is actually created for a choice. Only Vulkan is
    // built on this platform: `Automatic` and `D3D12` both resolve to it (the
    // choice itself stays as it is in the record and its file). `Metal` is
    // returned unchanged.
    static GraphicsAPI resolveGraphicsAPI(GraphicsAPI api);
    // Whether the process runs under the Wine compatibility layer; a native
    // Linux process never does.
    static bool isRunningUnderWine();
    // 2, 4 or 8 for the multisampling values, else 1.
    static uint32_t sampleCountFor(Antialiasing antialiasing);

    // The 19 settings from / to the object stored under "configuration".
    // readJson throws the JSON library's error for a value of a wrong type.
    static void readJson(const nlohmann::json& j, UserConfiguration& configuration);
    static void writeJson(nlohmann::json& j, const UserConfiguration& configuration);

    // Replaces the whole record from JSON text. On a JSON error prints
    // "JSON parsing error: ..." on standard error, resets to the defaults and
    // returns false. Does not validate.
    bool load(std::istream& stream);
    // Writes the record's JSON text (pretty-printed, four-space indent, keys
    // sorted); false when the stream went bad.
    bool save(std::ostream& stream) const;

    friend bool operator==(const UserConfiguration&, const UserConfiguration&) = default;
};

} // namespace Prism

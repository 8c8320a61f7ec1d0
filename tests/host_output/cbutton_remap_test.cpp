// The C-button remap: the mapping rewrite by controller model, and the pass
// over attached devices (SDL virtual joysticks with a model's ids).
#include <gtest/gtest.h>

#include <string>

#include "host/settings/cbutton_remap.h"
#include "output_fixture.h"

namespace {

// A refused mapping gives an empty string. In an accepted one the kept entries stay in order and
// the right stick is appended. The first model needs start:b11 and loses every entry on b10, b3,
// b4 or b2. The second takes righty from the axis under back and rightx from the one under y, as
// whole axes: back:-a5 and y:-a2~ give righty:a5 and rightx:a2.
TEST(CButtonRemap, MappingRewrites) {
    const struct {
        const char* name;
        uint16_t vendor, product;
        const char* mapping;
        const char* remapped; // empty: left alone
    } cases[] = {
        {"first model: C-buttons b10 b3 b4 b2 become the right stick", 0x057E, 0x2019,
         "guid,Pad,a:b0,b:b1,start:b11,x:b2,leftx:a0,back:b10,,",
         "guid,Pad,a:b0,b:b1,start:b11,leftx:a0,-righty:b10,+righty:b3,-rightx:b4,+rightx:b2,"},
        {"first model: every entry on one of the four C-buttons goes, halves and inversions included", 0x057E, 0x2019,
         "guid,Pad,a:b0,b:b1,start:b11,y:b3,back:+b4,-lefty:b10~,leftx:a0",
         "guid,Pad,a:b0,b:b1,start:b11,leftx:a0,-righty:b10,+righty:b3,-rightx:b4,+rightx:b2,"},
        {"first model without start:b11", 0x057E, 0x2019, "guid,Pad,a:b0,b:b1,x:b2", ""},
        {"second model: axis halves become the right stick", 0x2DC8, 0x3019,
         "guid,Pad,a:b0,back:-a5,y:-a2~,leftx:a0", "guid,Pad,a:b0,leftx:a0,rightx:a2,righty:a5,"},
        {"second model with both on one axis", 0x2DC8, 0x3019, "guid,Pad,back:-a5,y:-a5", ""},
        {"second model without the y half", 0x2DC8, 0x3019, "guid,Pad,back:-a5,y:b3", ""},
        {"a right stick already", 0x057E, 0x2019, "guid,Pad,a:b0,b:b1,start:b11,+rightx:a3", ""},
        {"a right stick by half axis", 0x2DC8, 0x3019, "guid,Pad,back:-a5,y:-a2,-righty:a4", ""},
        {"another model", 0x045E, 0x02EA, "guid,Pad,a:b0,b:b1,start:b11", ""},
        {"fewer than three fields", 0x057E, 0x2019, "guid,Pad", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fennik::cbutton_remapped_mapping(c.vendor, c.product, c.mapping), c.remapped) << c.name;
    }
}

// A virtual joystick of the first model, with a mapping of its shape.
class ModelPad {
public:
    ModelPad() {
        const int index = test::attach_virtual_controller({.vendor = 0x057E, .product = 0x2019, .name = "Model Pad"});
        EXPECT_GE(index, 0) << SDL_GetError();
        // The device index can shift as pads come and go, while the instance id stays with this
        // pad, so the id is what is kept.
        instance_id = SDL_JoystickGetDeviceInstanceID(index);
        // A GUID string takes 32 hex digits and a terminator.
        char guid[64];
        SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(index), guid, sizeof guid);
        // SDL finds a mapping by GUID, so the pad's own goes in front. The entries on b2, b3, b4
        // and b10 are the ones the remap replaces, and start:b11 is what lets it accept the
        // mapping.
        SDL_GameControllerAddMapping((std::string(guid) +
                                      ",Model Pad,a:b0,b:b1,start:b11,x:b2,y:b3,back:b4,leftx:a0,lefty:a1,"
                                      "rightshoulder:b10,")
                                         .c_str());
    }
    ~ModelPad() { test::detach_virtual_controller(instance_id); }
    // A copy would detach the same pad a second time when destroyed.
    ModelPad(const ModelPad&) = delete;
    ModelPad& operator=(const ModelPad&) = delete;

    // Looks the device index up afresh on each call and returns what SDL holds now, so a test sees
    // the effect of a remap.
    std::string mapping() const {
        for (int i = 0; i < SDL_NumJoysticks(); ++i) {
            if (SDL_JoystickGetDeviceInstanceID(i) != instance_id) continue;
            char* text = SDL_GameControllerMappingForDeviceIndex(i);
            // SDL hands over an allocated string, or null without a mapping. It is copied before
            // being freed, and null becomes an empty string.
            std::string copy = text ? text : "";
            SDL_free(text);
            return copy;
        }
        // The pad is no longer attached.
        return {};
    }

    SDL_JoystickID instance_id = -1;
};

TEST(CButtonRemap, AttachedPadsAreRemappedOnRequest) {
    test::start_sdl_dummies();
    ModelPad first;
    testing::internal::CaptureStdout();
    fennik::cbutton_remap();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("[controller] C-buttons remapped to the right stick: "), std::string::npos) << out;
    // The pad's own mapping has x:b2 but no +rightx, so this text can only come from the rewrite.
    EXPECT_NE(first.mapping().find("+rightx:b2"), std::string::npos) << first.mapping();

    // One plugged in later is remapped at the next frame after the request;
    // the first, already remapped, is left as it is.
    ModelPad second;
    testing::internal::CaptureStdout();
    // Without a request the call does nothing; the request below is served by one call and then
    // cleared.
    fennik::cbutton_remap_if_requested(); // nothing asked yet
    fennik::request_cbutton_remap();
    fennik::cbutton_remap_if_requested();
    fennik::cbutton_remap_if_requested(); // the request was used up
    out = testing::internal::GetCapturedStdout();
    EXPECT_NE(second.mapping().find("+rightx:b2"), std::string::npos);
    size_t lines = 0;
    // Each search starts one past the last match, so no line is counted twice. One line means one
    // pad was remapped.
    for (size_t at = out.find("[controller]"); at != std::string::npos; at = out.find("[controller]", at + 1)) ++lines;
    EXPECT_EQ(lines, 1u) << out;
}

} // namespace

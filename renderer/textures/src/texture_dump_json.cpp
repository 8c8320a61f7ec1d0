/*
 * Converts tile and image descriptors to JSON objects and back, and names load types and palette
 * modes as text. Reading goes field by field through one tolerant number reader, which yields 0
 * for a key that is absent or holds no usable number, then narrows the result to the field's
 * width. Both directions spell the key names out, so a renamed key must change in its writer and
 * its reader together.
 */
#include "prism/texture_dump_json.h"

namespace Prism {
namespace {

// A key read as an unsigned 32-bit number, as the dump tools write it.
uint32_t readU32(const nlohmann::json& json, const char* key) {
    const auto found = json.find(key);
    if (found == json.end()) return 0;
    // Tested first because the library also counts unsigned numbers as integers. The cast keeps
    // the low 32 bits, so 4294967301 reads as 5.
    if (found->is_number_unsigned()) return uint32_t(found->get<uint64_t>());
    // Negative numbers arrive here and wrap: -1 becomes 4294967295, which an 8-bit field then
    // stores as 255.
    if (found->is_number_integer()) return uint32_t(found->get<int64_t>());
    if (found->is_number_float()) {
        const double value = found->get<double>();
        // Converting an out-of-range double to an integer is undefined, so the range is tested
        // first. NaN fails both comparisons and gives 0; 4.9 gives 4.
        return value >= 0.0 && value < 4294967296.0 ? uint32_t(value) : 0;
    }
    return 0;
}

} // namespace

nlohmann::json tileDescriptorToJson(const TileDescriptor& t) {
    return {{"fmt", uint32_t(t.fmt)},       {"siz", uint32_t(t.siz)},       {"line", uint32_t(t.line)},
            {"tmem", uint32_t(t.tmem)},     {"palette", uint32_t(t.palette)}, {"cms", uint32_t(t.cms)},
            {"cmt", uint32_t(t.cmt)},       {"masks", uint32_t(t.masks)},   {"maskt", uint32_t(t.maskt)},
            {"shifts", uint32_t(t.shifts)}, {"shiftt", uint32_t(t.shiftt)}, {"uls", uint32_t(t.uls)},
            {"ult", uint32_t(t.ult)},       {"lrs", uint32_t(t.lrs)},       {"lrt", uint32_t(t.lrt)}};
}

TileDescriptor tileDescriptorFromJson(const nlohmann::json& json) {
    TileDescriptor t;
    // A value that is not an object returns the default descriptor, whereas an object lacking a
    // key sets that field to 0.
    if (!json.is_object()) return t;
    t.fmt = uint8_t(readU32(json, "fmt"));
    t.siz = uint8_t(readU32(json, "siz"));
    t.line = uint16_t(readU32(json, "line"));
    t.tmem = uint16_t(readU32(json, "tmem"));
    t.palette = uint8_t(readU32(json, "palette"));
    t.cms = uint8_t(readU32(json, "cms"));
    t.cmt = uint8_t(readU32(json, "cmt"));
    t.masks = uint8_t(readU32(json, "masks"));
    t.maskt = uint8_t(readU32(json, "maskt"));
    t.shifts = uint8_t(readU32(json, "shifts"));
    t.shiftt = uint8_t(readU32(json, "shiftt"));
    t.uls = uint16_t(readU32(json, "uls"));
    t.ult = uint16_t(readU32(json, "ult"));
    t.lrs = uint16_t(readU32(json, "lrs"));
    t.lrt = uint16_t(readU32(json, "lrt"));
    return t;
}

nlohmann::json textureImageToJson(const ImageDescriptor& image) {
    return {{"address", image.address},
            {"fmt", uint32_t(image.fmt)},
            {"siz", uint32_t(image.siz)},
            {"width", uint32_t(image.width)}};
}

ImageDescriptor textureImageFromJson(const nlohmann::json& json) {
    ImageDescriptor image;
    if (!json.is_object()) return image;
    image.address = readU32(json, "address");
    image.fmt = uint8_t(readU32(json, "fmt"));
    image.siz = uint8_t(readU32(json, "siz"));
    image.width = uint16_t(readU32(json, "width"));
    return image;
}

const char* loadOperationTypeText(uint32_t type) {
    switch (type) {
    case LoadOperation::Block: return "Block";
    case LoadOperation::TLUT: return "TLUT";
    // Every other value is named "Tile", unknown ones included.
    default: return "Tile";
    }
}

const char* tlutModeText(uint32_t tlut) {
    switch (tlut) {
    case 0x8000: return "RGBA16";
    case 0xC000: return "IA16";
    default: return "None";
    }
}

} // namespace Prism

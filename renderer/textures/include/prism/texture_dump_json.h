#pragma once
// The JSON forms of the texture records in dump files: every number an
// unsigned integer; read back, each key is cut to its field's width and a
// missing or non-numeric key reads as 0.
#include <cstdint>

#include <nlohmann/json.hpp>

#include "prism/frame/tile_records.h"

namespace Prism {

nlohmann::json tileDescriptorToJson(const TileDescriptor& tile);
TileDescriptor tileDescriptorFromJson(const nlohmann::json& json);
nlohmann::json textureImageToJson(const ImageDescriptor& image);
ImageDescriptor textureImageFromJson(const nlohmann::json& json);

// "Tile", "Block" or "TLUT"; any other type reads "Tile".
const char* loadOperationTypeText(uint32_t type);
// The palette mode of other-mode TLUT bits: "RGBA16" for 0x8000, "IA16" for
// 0xC000, "None" for anything else.
const char* tlutModeText(uint32_t tlut);

} // namespace Prism

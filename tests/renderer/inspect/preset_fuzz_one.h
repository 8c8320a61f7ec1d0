#pragma once
// One fuzz input for the preset library readers: the bytes are read as a
// library file by the scene and the material library, each holding a preset
// already. Aborts when a refused document changed the library, when an
// accepted one stored a preset under an empty name, or when what the library
// then holds does not save and read back to the same presets.
#include <cstddef>
#include <cstdint>

namespace Prism {
int presetLibraryFuzzOne(const uint8_t* data, size_t size);
}

#pragma once
// One fuzz input for the zip reader: the bytes are opened as an archive and
// every listed entry is read. Aborts when the reader lists an unsafe name,
// an entry that does not lie inside the bytes, or writes past the size it
// was given; reads outside the bytes are left to the sanitizers.
#include <cstddef>
#include <cstdint>

namespace archive {
int fuzz_one(const uint8_t* data, size_t size);
}

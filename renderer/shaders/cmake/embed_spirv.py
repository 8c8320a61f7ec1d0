#!/usr/bin/env python3
"""Embeds one optimised SPIR-V program as a C++ word array.

Fails when the program still holds a specialization-constant expression
(OpSpecConstantOp, OpSpecConstantComposite): the run-time specialiser only
understands plain specialization constants, so shader sources must read
each constant through a helper and leave the rest to the optimiser.
Source-extension and processing notes carry no meaning for the program and
are left out."""
import struct
import sys

MAGIC = 0x07230203
OP_SOURCE_EXTENSION = 4
OP_MODULE_PROCESSED = 330
OP_SPEC_CONSTANT_OP = 52
OP_SPEC_CONSTANT_COMPOSITE = 51
REJECTED = {OP_SPEC_CONSTANT_OP: "OpSpecConstantOp", OP_SPEC_CONSTANT_COMPOSITE: "OpSpecConstantComposite"}
DROPPED = {OP_SOURCE_EXTENSION, OP_MODULE_PROCESSED}


def main():
    spv_path, source_name, symbol, out_path = sys.argv[1:5]
    data = open(spv_path, "rb").read()
    if len(data) < 20 or len(data) % 4:
        sys.exit(f"{source_name}: not a SPIR-V program")
    words = list(struct.unpack(f"<{len(data) // 4}I", data))
    if words[0] != MAGIC:
        sys.exit(f"{source_name}: not a SPIR-V program")
    kept = words[:5]
    pos = 5
    while pos < len(words):
        opcode, count = words[pos] & 0xFFFF, words[pos] >> 16
        if count == 0 or pos + count > len(words):
            sys.exit(f"{source_name}: broken instruction at word {pos}")
        if opcode in REJECTED:
            sys.exit(f"{source_name}: holds {REJECTED[opcode]} after optimisation; "
                     "read each specialization constant through a helper function")
        if opcode not in DROPPED:
            kept += words[pos:pos + count]
        pos += count
    body = ",\n".join(
        "    " + ", ".join(f"0x{w:08X}u" for w in kept[i:i + 8]) for i in range(0, len(kept), 8))
    text = (
        "// Generated from " + source_name + "; do not edit.\n"
        "#include <cstddef>\n#include <cstdint>\n\n"
        "namespace Prism::embedded {\n\n"
        f"extern const uint32_t {symbol}[];\n"
        f"extern const size_t {symbol}Size;\n"
        f"alignas(4) const uint32_t {symbol}[] = {{\n{body}\n}};\n"
        f"const size_t {symbol}Size = {len(kept)};\n\n"
        "} // namespace Prism::embedded\n")
    with open(out_path, "w", encoding="utf-8") as f:
        f.write(text)


if __name__ == "__main__":
    main()

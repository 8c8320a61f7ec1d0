#!/usr/bin/env python3
"""Writes the opcode table (name, result id, result type) from the SPIR-V
core grammar, sorted by opcode."""
import json
import sys


def main():
    grammar_path, out_path = sys.argv[1], sys.argv[2]
    with open(grammar_path, encoding="utf-8") as f:
        grammar = json.load(f)
    rows = {}
    for inst in grammar["instructions"]:
        code = inst["opcode"]
        if code in rows:  # a later alias of the same opcode
            continue
        kinds = [op["kind"] for op in inst.get("operands", [])]
        rows[code] = (inst["opname"], "IdResult" in kinds, "IdResultType" in kinds)
    lines = [
        "// Generated from the SPIR-V core grammar; do not edit.",
        '#include "spirv_opcodes.h"',
        "",
        "namespace Prism::spirv {",
        "",
        "const OpcodeInfo opcodeTable[] = {",
    ]
    for code in sorted(rows):
        name, result, result_type = rows[code]
        lines.append(f'    {{{code}u, "{name}", {str(result).lower()}, {str(result_type).lower()}}},')
    lines += ["};", "", "const size_t opcodeTableSize = sizeof(opcodeTable) / sizeof(opcodeTable[0]);", "",
              "} // namespace Prism::spirv", ""]
    text = "\n".join(lines)
    try:
        with open(out_path, encoding="utf-8") as f:
            if f.read() == text:
                return
    except OSError:
        pass
    with open(out_path, "w", encoding="utf-8") as f:
        f.write(text)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Fails when two headers define a class or struct of the same name in the
same namespace.

Two such definitions with different inline bodies break the one-definition
rule: the linker keeps one body for every caller, and neither the compiler
nor -Wodr reports it when the layouts agree. Only definitions at a
namespace's top level (no indentation) are compared; nested and local types
are not shared between translation units by name, and specialisations
(`struct std::hash<T>`) name another template's instance.

Usage: check_header_types.py SOURCE_ROOT
"""
import os
import re
import sys

SKIPPED_FOLDERS = {".git", "build"}
OPEN_NAMESPACE = re.compile(r"^namespace\s+([\w:]+)\s*\{")
CLOSE_NAMESPACE = re.compile(r"^\}\s*//\s*namespace")
DEFINITION = re.compile(r"^(?:class|struct)\s+(?:alignas\([^)]*\)\s+)?(\w+)\b(?!\s*(?:<|::))[^;(]*\{")


def headers(root):
    for folder, subfolders, files in os.walk(root):
        subfolders[:] = sorted(d for d in subfolders
                               if d not in SKIPPED_FOLDERS and not d.startswith("build"))
        for name in sorted(files):
            if name.endswith((".h", ".hpp")):
                yield os.path.join(folder, name)


def definitions(path):
    namespaces = []
    with open(path, encoding="utf-8", errors="replace") as text:
        for number, line in enumerate(text, 1):
            opened = OPEN_NAMESPACE.match(line)
            if opened:
                namespaces.append(opened.group(1))
                continue
            if CLOSE_NAMESPACE.match(line) and namespaces:
                namespaces.pop()
                continue
            found = DEFINITION.match(line)
            if found:
                yield "::".join(namespaces + [found.group(1)]), number


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else "."
    seen = {}
    clashes = []
    for path in headers(root):
        for name, number in definitions(path):
            where = f"{os.path.relpath(path, root)}:{number}"
            if name in seen:
                clashes.append(f"{name} is defined in {seen[name]} and in {where}")
            else:
                seen[name] = where
    for clash in clashes:
        print(clash)
    return 1 if clashes else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Checks that everything the tests take from the system comes with .ci/install-deps.

    check_test_needs.py NEEDS_LIST INSTALL_DEPS

NEEDS_LIST (tests/needs.txt) names, a line each, the programs, libraries
and files the tests run, load or read at run time. Each must be installed
here, and belong to a package that INSTALL_DEPS names (`--list`) or that
those packages depend on, however deep (Depends and Pre-Depends, not
Recommends: the script installs with --no-install-recommends), or to an
essential package, which every Debian system has. A need that only another
package brought onto this machine fails here, on any machine, instead of
on a fresh one only.

Prints one line per need and exits 1 when any is not provided so.
"""
import os
import subprocess
import sys

LIBRARY_FOLDERS = ["/usr/lib/x86_64-linux-gnu", "/lib/x86_64-linux-gnu", "/usr/lib", "/lib"]


def read_needs(path):
    """(id, kind, name) a line, in the list's order."""
    needs = []
    with open(path, encoding="utf-8") as lines:
        for number, line in enumerate(lines, 1):
            words = line.split()
            if not words or words[0].startswith("#"):
                continue
            if len(words) < 3 or words[1] not in ("program", "library", "file"):
                sys.exit(f"{path}:{number}: expected 'ID program|library|file NAME [what for]'")
            needs.append((words[0], words[1], words[2]))
    return needs


def locate(kind, name):
    """The path the need is found at here, or None."""
    if kind != "library":
        return name if os.path.exists(name) else None
    for folder in LIBRARY_FOLDERS:
        path = os.path.join(folder, name)
        if os.path.exists(path):
            return path
    return None


def owners(path):
    """The packages that ship the path, as dpkg knows them. Debian 12 keeps
    /bin and /lib as links into /usr, and a package lists the path it put
    the file at: both spellings are asked."""
    spellings = {path}
    for short in ("/bin/", "/lib/", "/sbin/"):
        if path.startswith(short):
            spellings.add("/usr" + path)
        elif path.startswith("/usr" + short):
            spellings.add(path[len("/usr"):])
    found = set()
    for spelling in sorted(spellings):
        result = subprocess.run(["dpkg-query", "-S", spelling], capture_output=True, text=True)
        for line in result.stdout.splitlines():
            if line.startswith("diversion by"):
                continue
            packages, _, shipped = line.rpartition(": ")
            if shipped != spelling:
                continue
            for package in packages.split(", "):
                found.add(package.split(":")[0])
    return found


def provided_packages(roots):
    """The packages the roots depend on, however deep, the roots with them."""
    result = subprocess.run(
        ["apt-cache", "depends", "--recurse", "--no-recommends", "--no-suggests", "--no-conflicts",
         "--no-breaks", "--no-replaces", "--no-enhances"] + roots,
        capture_output=True, text=True)
    if result.returncode != 0:
        sys.exit("apt-cache depends failed: " + result.stderr.strip())
    return {line.strip() for line in result.stdout.splitlines()
            if line and not line[0].isspace() and not line.startswith("<")}


def is_essential(package):
    result = subprocess.run(["dpkg-query", "-W", "-f=${Essential}", package], capture_output=True, text=True)
    return result.stdout.strip() == "yes"


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    needs_list, install_deps = sys.argv[1:]
    listed = subprocess.run([install_deps, "--list"], capture_output=True, text=True, check=True).stdout.split()
    provided = provided_packages(listed)
    faults = 0
    for need, kind, name in read_needs(needs_list):
        path = locate(kind, name)
        if path is None:
            print(f"{need}: {kind} {name} is not installed here")
            faults += 1
            continue
        packages = owners(path)
        kept = sorted(p for p in packages if p in provided or is_essential(p))
        if kept:
            print(f"{need}: {path} comes with {', '.join(kept)}")
            continue
        faults += 1
        if packages:
            print(f"{need}: {path} comes with {', '.join(sorted(packages))}, which .ci/install-deps neither names "
                  "nor depends on: a fresh machine would lack it (name the package in .ci/install-deps)")
        else:
            print(f"{need}: {path} belongs to no package")
    if faults:
        print(f"{faults} of the tests' needs would be missing on a fresh machine")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env bash
# Sets up, builds and starts the program. Arguments go to the program.
set -euo pipefail
cd "$(dirname "$0")/.."

./.ci/install-deps
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
# The program and the tools the README names (Troubleshooting's rhi-info
# among them); the test cartridge's programs are one more command there.
cmake --build build -j "$(nproc)" --target fennik rhi-info prism-pack prism-render hostui-gallery uidoc-render \
  mipsrecomp-text
exec ./build/host/fennik "$@"

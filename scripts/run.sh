#!/usr/bin/env bash
# Installs what is missing, builds, and starts the viewer on the bundled designs.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/scripts/install-deps.sh"
bash "$top/scripts/build.sh" -DCMAKE_BUILD_TYPE=RelWithDebInfo
mkdir -p "$top/designs/RAYS"
cd "$top/designs"
exec "$top/build/facetlight"

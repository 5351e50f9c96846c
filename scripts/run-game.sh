#!/usr/bin/env bash
# Sets everything up (packages, release build) and starts the game; arguments go to the game.
# With a display the window opens; without one the bot plays the first mission headless and
# prints what happens.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/setup.sh" release
exec "$root/build/release/sixtyhunts" "$@"

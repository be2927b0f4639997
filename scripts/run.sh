#!/usr/bin/env bash
# Builds Wendrel and starts it: on the current desktop when there is one,
# otherwise on a self-contained desktop (Xvfb, a tray host and a sound
# server with a null sink) that it starts and tells you how to look at.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ -n "${DISPLAY:-}" ]; then scripts/deps.sh build; else scripts/deps.sh desktop; fi
cmake --preset release >/dev/null
cmake --build --preset release -j"$(nproc)" --target wendrel

if [ -n "${DISPLAY:-}" ]; then
  exec build/release/app/wendrel
fi
exec scripts/desktop.sh build/release/app/wendrel

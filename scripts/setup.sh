#!/usr/bin/env bash
# Installs what the build and the tests need, where it is missing.
# "scripts/setup.sh build": only what building the program needs.
set -euo pipefail
need=()
command -v cmake >/dev/null || need+=(cmake)
command -v g++ >/dev/null || need+=(g++)
if [ "${1:-}" != build ]; then
  command -v tmux >/dev/null || need+=(tmux)
  command -v zsh >/dev/null || need+=(zsh)
  [ -f /usr/include/gtest/gtest.h ] || need+=(libgtest-dev libgmock-dev)
fi
if [ ${#need[@]} -gt 0 ]; then
  SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${need[@]}"
fi

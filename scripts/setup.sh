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
  command -v fish >/dev/null || need+=(fish)
  # The manual page test lints with groff and renders with man; the package
  # test builds a Debian package (dpkg-shlibdeps finds its dependencies).
  command -v groff >/dev/null || need+=(groff-base)
  command -v man >/dev/null || need+=(man-db)
  command -v dpkg-shlibdeps >/dev/null || need+=(dpkg-dev)
  # The sample tools: VIEW.BAT pages with less; the tool test lists tar files.
  command -v less >/dev/null || need+=(less)
  command -v tar >/dev/null || need+=(tar)
  command -v gzip >/dev/null || need+=(gzip)
  # The walk's system calls are counted under strace.
  command -v strace >/dev/null || need+=(strace)
  [ -f /usr/include/gtest/gtest.h ] || need+=(libgtest-dev libgmock-dev)
fi
if [ ${#need[@]} -gt 0 ]; then
  SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${need[@]}"
fi

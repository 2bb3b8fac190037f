#!/usr/bin/env bash
# Installs every package Tallyra needs to build, run and test on Debian 12.
# Safe to run again: apt-get skips what is already installed.
set -euo pipefail
# clang builds the sanitizer and fuzz build, llvm's llvm-symbolizer names the
# source lines in their reports; xvfb-run needs xauth.
PACKAGES=(g++ cmake ninja-build ccache libgtest-dev libgmock-dev libbenchmark-dev zlib1g-dev
          qt6-base-dev python3-xlrd python3-xlwt python3-olefile clang libclang-rt-14-dev llvm unzip
          fonts-liberation python3-fonttools
          gnumeric libreoffice-calc-nogui poppler-utils xvfb xauth)
# --list: the packages, one a line, without installing anything
# (scripts/outside_tools.py reads them).
if [ "${1:-}" = "--list" ]; then
  printf '%s\n' "${PACKAGES[@]}"
  exit 0
fi
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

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

# LibreOffice's first start on a machine does work of its own, and has
# crashed doing it (writing nothing); it is made here, not in a test. run.sh
# calls this on every start, so it is made again only after an install or
# when none has worked since the machine started (/tmp is emptied at boot).
stamp=/tmp/tallyra-libreoffice-started-$(id -u)
if command -v soffice >/dev/null && { ((${#missing[@]})) || [ ! -e "$stamp" ]; }; then
  result=ok
  if scratch=$(mktemp -d); then
    printf 'Tallyra,1\n' >"$scratch/start.csv"
    if timeout -k 10 180 soffice "-env:UserInstallation=file://$scratch/profile" --headless --convert-to ods \
      --outdir "$scratch" "$scratch/start.csv" >/dev/null 2>&1; then
      [ -s "$scratch/start.ods" ] || result="failed (exit 0, nothing written)"
    else
      result="failed (exit $?)"
    fi
    rm -rf "$scratch"
  else
    result="failed (no temporary folder)"
  fi
  if [ "$result" = ok ]; then
    touch "$stamp" || true
    echo "setup.sh: LibreOffice started once: ok"
  else
    echo "setup.sh: LibreOffice started once: $result; the tests run a crashed LibreOffice once more"
  fi
fi

#!/usr/bin/env bash
# Installs the Debian packages that are missing: "run" (the default) for building and running
# the programs (pango, harfbuzz and zlib for PDF pages, ncurses-term for the terminal types of
# today's emulators), "test" for that plus the tests (GoogleTest, libvterm, a CUPS server and
# ipptool to ask it about jobs, the package and man-page checkers, a CJK font and faces with CFF
# outlines, clang with its libFuzzer runtime for the fuzz targets).
set -euo pipefail
packages=(cmake g++ make pkg-config libncurses-dev libcups2-dev libpango1.0-dev libharfbuzz-dev
          zlib1g-dev fonts-dejavu-core ncurses-term)
if [ "${1:-run}" = test ]; then
  packages+=(libgtest-dev libgmock-dev googletest libvterm-dev clang-format cups-daemon cups-client
             cups-ipp-utils cups-bsd cups-filters poppler-utils fonts-droid-fallback
             fonts-urw-base35 dpkg-dev lintian groff-base man-db clang libclang-rt-dev)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

#!/usr/bin/env bash
# Installs the Debian packages the build, the application and the tests need, when missing.
# Real package names only: a virtual name is never reported installed and would call apt-get
# on every run.
set -euo pipefail
packages=(cmake ninja-build g++ clang clang-format libclang-rt-14-dev pkg-config
          qt6-base-dev qt6-svg-dev qt6-translations-l10n libgl-dev libgtest-dev
          libxlsxwriter-dev libzip-dev libpugixml-dev libsqlite3-dev
          fonts-noto-cjk fonts-wqy-zenhei python3 python3-dbf poppler-utils libreoffice-calc-nogui)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
fi

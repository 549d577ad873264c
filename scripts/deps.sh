#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when some are missing; with
# package names as arguments, those instead (a package counts as there when its command is).
set -euo pipefail
default=(cmake g++ make libgtest-dev libgmock-dev libbenchmark-dev
  # pictures: OpenGL through EGL on Mesa (software rendering where there is no GPU), PNG
  # files, and the fonts of the labels
  libegl-dev libgl-dev libopengl-dev libegl-mesa0 libgl1-mesa-dri libpng-dev
  libfreetype-dev libfontconfig-dev fonts-dejavu-core fonts-liberation
  # the fuzz targets: clang and its libFuzzer runtime
  clang libclang-rt-dev
  # the SMILES corpus test reads the exports back with RDKit, the real molecule sets of
  # rdkit-data feed the import survey and the ring corpus; the import benchmark's peers
  python3-rdkit rdkit-data openbabel
  # the window, and its tests on a private X server (real X events, screenshots)
  qt6-base-dev libqt6opengl6-dev xvfb xdotool imagemagick
  # the include-direction check
  python3)
packages=("$@")
[ $# -gt 0 ] || packages=("${default[@]}")
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || { [ $# -gt 0 ] && command -v "$p" >/dev/null 2>&1; } || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  sudo_cmd=""
  [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq "${missing[@]}"
fi

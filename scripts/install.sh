#!/usr/bin/env bash
# Installs every Debian package Orvanta needs to build, test and run; skips what is present.
set -euo pipefail

packages=(
  build-essential cmake pkg-config git
  libedf-dev libfftw3-dev libsndfile1-dev zlib1g-dev
  qt6-base-dev qt6-svg-dev libqcustomplot-dev libgl-dev
  libcgif-dev libimagequant-dev libcli11-dev liblapacke-dev nlohmann-json3-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-dejavu-core ffmpeg
  xvfb xauth poppler-utils libxcb1-dev libxcb-xtest0-dev clang-format
  admesh libssl-dev
  slurmctld slurmd slurm-client munge
  desktop-file-utils appstream lintian libxml2-utils man-db zsh fish
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  echo "All packages present."
  exit 0
fi

as_root=()
if [ "$(id -u)" -ne 0 ]; then as_root=(sudo); fi
echo "Installing: ${missing[*]}"
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"

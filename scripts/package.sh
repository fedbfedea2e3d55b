#!/usr/bin/env bash
# Builds the Debian package out/orvanta_<version>_amd64.deb from build/ (run
# scripts/build.sh first) and checks it with lintian; fails on any lintian error.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --build build -j"$(nproc)"
mkdir -p out
(cd build && cpack -G DEB -B "$(pwd)/../out/package" > /dev/null)
deb=$(ls out/package/orvanta_*.deb)
mv -f "$deb" out/
deb=out/$(basename "$deb")
rm -rf out/package
echo "Package: $deb"
dpkg-deb --info "$deb" | sed -n 's/^ \(Depends\|Installed-Size\|Version\):/\1:/p'
# Every dependency must be installable from the machine's sources (simulated: nothing is installed).
apt-get install -s "./$deb" > /dev/null
echo "apt-get can install it with its dependencies"
# --fail-on error: warnings are reported, errors fail the run.
lintian --fail-on error --tag-display-limit 0 "$deb"
echo "lintian: no errors"

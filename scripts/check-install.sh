#!/usr/bin/env bash
# Installs build/ into a temporary prefix, moves the build folder away and runs the
# installed programs, so that nothing from the build tree is needed at run time;
# validates the desktop entry, the AppStream metainfo, the MIME definition and the
# manual pages as installed.
set -euo pipefail
cd "$(dirname "$0")/.."
prefix=$(mktemp -d)
away=""
restore() {
    if [ -n "$away" ] && [ -d "$away" ]; then mv "$away" build; fi
    rm -rf "$prefix"
}
trap restore EXIT
cmake --install build --prefix "$prefix" > /dev/null
sample=$prefix/orvanta_sample.edf
cp build/sample/orvanta_sample.edf "$sample"

away=$(mktemp -d -p . build-away.XXXXXX)
rmdir "$away"
mv build "$away"

export QT_QPA_PLATFORM=offscreen
"$prefix/bin/orvanta-cli" --version
"$prefix/bin/orvanta" --version
"$prefix/bin/orvanta-cli" dsa "$sample" -o "$prefix/still.png" > /dev/null
test -s "$prefix/still.png"
echo "installed orvanta-cli wrote a still: $(stat -c %s "$prefix/still.png") bytes"
# Without a display the window program says why and exits 1 (it aborted before).
set +e
env -u QT_QPA_PLATFORM -u DISPLAY -u WAYLAND_DISPLAY "$prefix/bin/orvanta" 2> "$prefix/nodisplay.txt"
status=$?
set -e
[ "$status" -eq 1 ] && grep -q "needs a display" "$prefix/nodisplay.txt"
echo "orvanta without a display: exit 1, $(head -1 "$prefix/nodisplay.txt")"

share=$prefix/share
desktop-file-validate "$share/applications/org.orvanta.Orvanta.desktop"
appstreamcli validate --no-net "$share/metainfo/org.orvanta.Orvanta.metainfo.xml"
xmllint --noout "$share/mime/packages/org.orvanta.Orvanta.xml"
for page in "$share"/man/man1/*.1.gz; do
    warnings=$(MANWIDTH=80 LC_ALL=C.UTF-8 man --warnings -l "$page" 2>&1 > /dev/null)
    if [ -n "$warnings" ]; then
        echo "$page: $warnings" >&2
        exit 1
    fi
done
for f in bin/orvanta bin/orvanta-cli share/icons/hicolor/scalable/apps/org.orvanta.Orvanta.svg \
    share/icons/hicolor/256x256/apps/org.orvanta.Orvanta.png share/bash-completion/completions/orvanta-cli \
    share/zsh/vendor-completions/_orvanta-cli share/fish/vendor_completions.d/orvanta-cli.fish \
    share/doc/orvanta/copyright; do
    test -s "$prefix/$f" || { echo "not installed: $f" >&2; exit 1; }
done
echo "install check passed"

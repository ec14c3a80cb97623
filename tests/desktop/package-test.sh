#!/usr/bin/env bash
# Builds the Debian package from this build folder with cpack, unpacks it into a scratch root
# with dpkg -x, checks that everything a desktop expects is in it, and runs the unpacked jovtool.
# Our own libraries are static, so the programs need nothing from the build folder.
# Usage: package-test.sh BUILD_DIR VERSION
set -euo pipefail
build=$(realpath "$1")
version=$2

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/out" >"$scratch/cpack.log" 2>&1 || {
    cat "$scratch/cpack.log"
    exit 1
}
debs=("$scratch"/out/*.deb)
if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then
    echo "cpack made no single .deb"
    cat "$scratch/cpack.log"
    exit 1
fi
deb=${debs[0]}
dpkg-deb --field "$deb" Depends | grep -q libc6 || {
    echo "no library dependencies found from the binaries"
    exit 1
}
root=$scratch/root
dpkg -x "$deb" "$root"

expected=(
    usr/bin/jovtool
    usr/share/man/man1/jovtool.1.gz
    usr/share/bash-completion/completions/jovtool
    usr/share/doc/jov-template-tool/copyright
    usr/share/doc/jov-template-tool/changelog.gz
)
if [ -e "$build/app/window/templatetool" ]; then
    expected+=(
        usr/bin/templatetool
        usr/share/man/man1/templatetool.1.gz
        usr/share/applications/com.orvane.jovtemplatetool.desktop
        usr/share/mime/packages/templatetool.xml
        usr/share/metainfo/com.orvane.jovtemplatetool.metainfo.xml
        usr/share/icons/hicolor/scalable/apps/templatetool.svg
        usr/share/icons/hicolor/scalable/mimetypes/application-x-jov-template.svg
    )
    for size in 16 24 32 48 64 128 256; do
        expected+=(usr/share/icons/hicolor/${size}x${size}/apps/templatetool.png
            usr/share/icons/hicolor/${size}x${size}/mimetypes/application-x-jov-template.png)
    done
fi
missing=0
for file in "${expected[@]}"; do
    if [ ! -f "$root/$file" ]; then
        echo "the package lacks $file"
        missing=1
    fi
done
[ $missing -eq 0 ] || exit 1

got=$(env -i PATH=/usr/bin:/bin "$root/usr/bin/jovtool" --version)
if [ "$got" != "jovtool $version" ]; then
    echo "the unpacked jovtool --version says '$got', expected 'jovtool $version'"
    exit 1
fi
echo "package ok: $(basename "$deb")"

#!/usr/bin/env bash
# The AppStream metainfo passes appstreamcli's validation and agrees with what is installed: its
# launchable is our desktop entry, every media type it provides is one the entry offers, it
# provides both programs, each screenshot it lists is one we commit, its id is the desktop entry's
# name in lower case, and it names no address on an .example domain, which no one can reach.
# Usage: metainfo-test.sh METAINFO DESKTOP_ENTRY SCREENSHOT_DIR
set -euo pipefail
metainfo=$1
entry=$2
shots=$3
failed=0

appstreamcli validate --no-net "$metainfo"

values()
{
    xmllint --xpath "$1" "$metainfo" 2>/dev/null | sed -E 's/<[^>]+>/ /g' | tr -s ' \n' '\n' |
        sed '/^$/d' || true
}

launchable=$(values '/component/launchable[@type="desktop-id"]')
if [ "$launchable" != "$(basename "$entry")" ]; then
    echo "launchable '$launchable' is not $(basename "$entry")"
    failed=1
fi
offered=";$(sed -n 's/^MimeType=//p' "$entry")"
for type in $(values '/component/provides/mediatype'); do
    if [[ $offered != *";$type;"* ]]; then
        echo "provides $type, which the desktop entry does not offer"
        failed=1
    fi
done
if [ "$(values '/component/provides/binary' | sort | tr '\n' ' ')" != "jovtool templatetool " ]; then
    echo "provides binaries '$(values '/component/provides/binary' | tr '\n' ' ')'"
    failed=1
fi
id=$(values '/component/id')
if [ "$id.desktop" != "$(basename "$entry")" ] || [ "$id" != "${id,,}" ]; then
    echo "id '$id' is not the desktop entry's name in lower case"
    failed=1
fi
if grep -n '\.example\b' "$metainfo"; then
    echo "an address on an .example domain"
    failed=1
fi
images=$(values '/component/screenshots/screenshot/image')
for url in $images; do
    if [ ! -f "$shots/$(basename "$url")" ]; then
        echo "screenshot $url is not in $shots"
        failed=1
    fi
done
[ $failed -eq 0 ] && echo "metainfo ok"
exit $failed

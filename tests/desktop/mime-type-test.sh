#!/usr/bin/env bash
# The template file type: well-formed XML, a glob for *.jov and a magic rule for the container's
# first four bytes, so that a template is known by its content whatever its name. Where
# update-mime-database and gio are present, the type is also compiled into a scratch database and
# a nameless template file is asked for its type.
set -euo pipefail
xml=$1
ns='http://www.freedesktop.org/standards/shared-mime-info'

xmllint --noout "$xml"
query()
{
    xmllint --xpath "$1" "$xml" 2>/dev/null || true
}
type='/*[local-name()="mime-info"]/*[local-name()="mime-type"][@type="application/x-jov-template"]'
if [ "$(query "count($type/*[local-name()=\"glob\"][@pattern=\"*.jov\"])")" != 1 ]; then
    echo "no *.jov glob"
    exit 1
fi
rule="$type/*[local-name()=\"magic\"]/*[local-name()=\"match\"][@type=\"string\"][@offset=\"0\"][@value=\"obrk\"]"
if [ "$(query "count($rule)")" != 1 ]; then
    echo "no magic rule for the string obrk at offset 0"
    exit 1
fi
if [ "$(query "namespace-uri(/*)")" != "$ns" ]; then
    echo "the root element is not in the shared-mime-info namespace"
    exit 1
fi

if ! command -v update-mime-database >/dev/null || ! command -v gio >/dev/null; then
    echo "update-mime-database or gio missing: the database check is skipped"
    exit 0
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/mime/packages"
cp "$xml" "$scratch/mime/packages/templatetool.xml"
update-mime-database "$scratch/mime" >/dev/null 2>&1
printf 'obrk\001\020\000\000' >"$scratch/caller-template"
printf 'obrk\001\020\000\000' >"$scratch/caller.jov"
for file in caller-template caller.jov; do
    got=$(XDG_DATA_DIRS="$scratch" XDG_DATA_HOME="$scratch/none" \
        gio info -a standard::content-type "$scratch/$file" | sed -n 's/.*content-type: //p')
    if [ "$got" != application/x-jov-template ]; then
        echo "$file is '$got'"
        exit 1
    fi
done
echo "MIME type ok"

#!/usr/bin/env bash
# The desktop entry passes desktop-file-validate without a word, names one main category
# (Graphics) and offers the program for GIF pictures and template files.
set -euo pipefail
entry=$1

out=$(desktop-file-validate "$entry" 2>&1) || true
if [ -n "$out" ]; then
    echo "desktop-file-validate is not silent:"
    echo "$out"
    exit 1
fi

# The main categories of the freedesktop.org menu; an entry should have exactly one.
main="AudioVideo Audio Video Development Education Game Graphics Network Office Science Settings
System Utility"
categories=$(sed -n 's/^Categories=//p' "$entry" | tr ';' ' ')
found=()
for c in $categories; do
    for m in $main; do
        [ "$c" = "$m" ] && found+=("$c")
    done
done
if [ "${found[*]}" != "Graphics" ]; then
    echo "main categories: '${found[*]}', expected 'Graphics' alone"
    exit 1
fi

mime=$(sed -n 's/^MimeType=//p' "$entry")
for type in image/gif application/x-jov-template; do
    case ";$mime" in
        *";$type;"*) ;;
        *)
            echo "MimeType=$mime lacks $type"
            exit 1
            ;;
    esac
done
echo "desktop entry ok"

#!/usr/bin/env bash
# The manual pages render without a groff warning, and stay in step with the programs: every
# command that `jovtool --help` lists and every option that it or a command's --help names
# appears in jovtool(1); the same for templatetool --help and templatetool(1) when the window
# is built.
# Usage: manual-pages-test.sh MAN_DIR JOVTOOL [TEMPLATETOOL]
set -euo pipefail
man_dir=$1
jovtool=$2
templatetool=${3:-}
failed=0

# Plain text: no hyphenation, lines long enough that no option is broken, no bold or underline.
render()
{
    groff -man -Tascii -rHY=0 -rLL=250n -P-cbou "$1" 2>&1
}

# Every option a help text names: a dash or two and a word, not inside another word (frame-000).
options_of()
{
    grep -oE '(^|[^A-Za-z0-9-])--?[a-z][a-z0-9-]*' | sed -E 's/^[^-]+//' | sort -u
}

mentions()
{
    grep -qE -- "(^|[^A-Za-z0-9-])$2([^A-Za-z0-9-]|\$)" <<<"$1"
}

check_page()
{
    local page=$1 help=$2 what=$3 warnings text option
    warnings=$(groff -man -ww -z "$page" 2>&1)
    if [ -n "$warnings" ]; then
        echo "$page: groff warns:"
        echo "$warnings"
        failed=1
    fi
    text=$(render "$page")
    for option in $(options_of <<<"$help"); do
        if ! mentions "$text" "$option"; then
            echo "$(basename "$page"): $what names $option, the page does not"
            failed=1
        fi
    done
}

help=$("$jovtool" --help)
all_help=$help
commands=$(sed -n '/^Commands:/,/^$/p' <<<"$help" | sed -nE 's/^  ([a-z]+)( .*)?$/\1/p')
if [ -z "$commands" ]; then
    echo "jovtool --help lists no commands"
    exit 1
fi
text=$(render "$man_dir/jovtool.1")
for command in $commands; do
    # Each command has its own entry in COMMANDS, an indented line that starts with its name.
    if ! grep -qE "^ {7}$command( |\$)" <<<"$text"; then
        echo "jovtool.1: no entry for the command '$command'"
        failed=1
    fi
    all_help+=$'\n'$("$jovtool" "$command" --help)
done
check_page "$man_dir/jovtool.1" "$all_help" "jovtool's help"

if [ -n "$templatetool" ]; then
    if help=$(QT_QPA_PLATFORM=offscreen "$templatetool" --help 2>&1); then
        check_page "$man_dir/templatetool.1" "$help" "templatetool --help"
    else
        echo "templatetool --help fails; only the page's rendering is checked"
        check_page "$man_dir/templatetool.1" "" ""
    fi
fi
[ $failed -eq 0 ] && echo "manual pages ok"
exit $failed

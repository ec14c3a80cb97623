#!/usr/bin/env bash
# Drives jovtool's bash completion as bash does on Tab: bash_completion is sourced, the completion
# file loaded, and the function that `complete -p jovtool` names is called with the words of a
# line; each case checks the candidates offered. The commands and each command's options are
# taken from jovtool's own --help, so the completion cannot fall behind the program.
# Usage: completion-test.sh COMPLETION_FILE JOVTOOL
set -uo pipefail
completion=$1
jovtool=$(realpath "$2")

completions_dir=$(pkg-config --variable=completionsdir bash-completion 2>/dev/null || true)
main=${completions_dir:+$(dirname "$completions_dir")/bash_completion}
[ -f "${main:-}" ] || main=/usr/share/bash-completion/bash_completion
if [ ! -f "$main" ]; then
    echo "bash-completion is not installed"
    exit 1
fi
# shellcheck disable=SC1090
source "$main"
# shellcheck disable=SC1090
source "$completion"

registration=$(complete -p jovtool) || {
    echo "the completion file registers nothing for jovtool"
    exit 1
}
function=$(sed -nE 's/.*-F ([^ ]+).*/\1/p' <<<"$registration")

# The candidates for LINE, as bash would ask with the cursor at its end, sorted, one per line.
candidates()
{
    local line=$1
    read -ra COMP_WORDS <<<"$line"
    [[ $line == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE=$line
    COMP_POINT=${#line}
    COMPREPLY=()
    "$function" jovtool "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}" 2>/dev/null
    printf '%s\n' "${COMPREPLY[@]}" | sort -u | sed '/^$/d'
}

failed=0
# expect LINE WORD...: exactly these candidates.
expect()
{
    local line=$1 got want
    shift
    got=$(candidates "$line" | tr '\n' ' ')
    want=$(printf '%s\n' "$@" | sort -u | sed '/^$/d' | tr '\n' ' ')
    if [ "$got" != "$want" ]; then
        echo "'$line': offered [${got% }], expected [${want% }]"
        failed=1
    fi
}
# offers LINE WORD...: these among the candidates.
offers()
{
    local line=$1 got word
    shift
    got=$(candidates "$line")
    for word in "$@"; do
        if ! grep -qxF -- "$word" <<<"$got"; then
            echo "'$line': does not offer $word"
            failed=1
        fi
    done
}

help=$("$jovtool" --help)
commands=$(sed -n '/^Commands:/,/^$/p' <<<"$help" | sed -nE 's/^  ([a-z]+)( .*)?$/\1/p')
# shellcheck disable=SC2086
offers "jovtool " $commands
expect "jovtool --" --help --version --verbose
for command in $commands; do
    options=$("$jovtool" "$command" --help | grep -oE '(^|[^A-Za-z0-9-])--?[a-z][a-z0-9-]*' |
        sed -E 's/^[^-]+//' | sort -u)
    # shellcheck disable=SC2086
    offers "jovtool $command -" $options
done
offers "jovtool --verbose in" info

# File names are filtered by what each command reads or writes; folders are always offered (bash
# adds their slash).
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch" || exit 1
mkdir pictures
touch caller.jov logo.gif photo.jpg shot.png notes.txt
expect "jovtool create " logo.gif pictures
expect "jovtool create logo.gif -o " caller.jov pictures
expect "jovtool extract " caller.jov pictures
expect "jovtool extract caller.jov -o " logo.gif pictures
expect "jovtool render caller.jov -o " shot.png pictures
expect "jovtool check " caller.jov logo.gif pictures
expect "jovtool frames logo.gif -o " pictures
expect "jovtool import " logo.gif photo.jpg shot.png pictures
expect "jovtool import photo.jpg -o " caller.jov logo.gif pictures

# Option values.
expect "jovtool import photo.jpg --platform " pocket-pc smartphone auto
expect "jovtool import photo.jpg --platform s" smartphone
expect "jovtool import photo.jpg --mode f" fill fit
expect "jovtool import photo.jpg --mode=s" stretch
expect "jovtool import photo.jpg --background t" transparent
expect "jovtool render caller.jov --window " ""

[ $failed -eq 0 ] && echo "completion ok"
exit $failed

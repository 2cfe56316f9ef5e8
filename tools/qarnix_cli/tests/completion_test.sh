#!/bin/bash
# The bash completion of qarnix-cli, with the two bash-completion helpers it uses
# stubbed: completes commands, options, setting names from the program's own
# help, and the connect words.
set -u
CLI_DIR=$(dirname "$1")
PATH="$CLI_DIR:$PATH"
_init_completion() { cur="${COMP_WORDS[COMP_CWORD]}"; prev="${COMP_WORDS[COMP_CWORD-1]}"; words=("${COMP_WORDS[@]}"); cword=$COMP_CWORD; }
_filedir() { COMPREPLY=(FILES); }
compopt() { :; }
source "$2"

failures=0
expect() {  # expect "completion for this line" words...
    local line="$1"; shift
    read -r -a COMP_WORDS <<< "$line"
    [[ "$line" == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _qarnix_cli
    local want
    for want in "$@"; do
        if [[ " ${COMPREPLY[*]} " != *" $want "* ]]; then
            echo "FAIL: '$line' offers '${COMPREPLY[*]}', not '$want'"
            failures=$((failures + 1))
        fi
    done
}

expect "qarnix-cli co" connect correct
expect "qarnix-cli --simulate ve" verify
expect "qarnix-cli set my.zef sp" spacing=
expect "qarnix-cli set my.zef tone-p" tone-power: tone-phase:
expect "qarnix-cli set my.zef carrier" carrier-tone=
expect "qarnix-cli connect my.zef " generator analyzer
expect "qarnix-cli connect my.zef analyzer " gpib lan
expect "qarnix-cli band " add add-default edit remove
expect "qarnix-cli correct my.zef --" --save= --json --help
expect "qarnix-cli export my.zef out --format=s" sigmf
expect "qarnix-cli show " FILES
exit $((failures > 0))

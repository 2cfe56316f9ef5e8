# bash completion for qarnix-cli
_qarnix_cli() {
    local cur prev words cword
    _init_completion -n = || return

    local commands="new show set band connect detect ccdf export play correct verify demo"
    local command="" i
    for ((i = 1; i < cword; i++)); do
        case "${words[i]}" in
            -*) ;;
            *) command="${words[i]}"; break ;;
        esac
    done

    if [[ -z "$command" ]]; then
        COMPREPLY=($(compgen -W "$commands --simulate -q --quiet --version --help" -- "$cur"))
        return
    fi

    local options="--help -q --simulate"
    case "$command" in
        new) options+=" --force" ;;
        show) options+=" --json" ;;
        connect) options+=" --detect" ;;
        ccdf) options+=" --set= --csv" ;;
        export) options+=" --format=" ;;
        play) options+=" --save=" ;;
        correct|verify) options+=" --save= --json" ;;
    esac
    case "$cur" in
        --format=*) COMPREPLY=($(compgen -W "iq csv sigmf iq,csv,sigmf" -- "${cur#--format=}")); return ;;
        --save=*) _filedir zef; return ;;
        -*) COMPREPLY=($(compgen -W "$options" -- "$cur")); [[ ${COMPREPLY-} == *= ]] && compopt -o nospace; return ;;
    esac

    # The words after the command, without options.
    local args=() 
    for ((i = i + 1; i < cword; i++)); do
        [[ "${words[i]}" != -* ]] && args+=("${words[i]}")
    done
    case "$command" in
        band)
            if ((${#args[@]} == 0)); then
                COMPREPLY=($(compgen -W "add add-default edit remove" -- "$cur"))
            elif ((${#args[@]} == 1)); then
                _filedir zef
            fi ;;
        connect)
            case ${#args[@]} in
                0) _filedir zef ;;
                1) COMPREPLY=($(compgen -W "generator analyzer" -- "$cur")) ;;
                2) COMPREPLY=($(compgen -W "gpib lan" -- "$cur")) ;;
            esac ;;
        set)
            if ((${#args[@]} == 0)); then
                _filedir zef
            else
                local names
                names=$(qarnix-cli set --help 2>/dev/null | awk '/^  [a-z]/ { sub(/:I$/, ":", $1); print $1 }')
                COMPREPLY=($(compgen -W "$(for n in $names; do [[ $n == *: ]] && echo "$n" || echo "$n="; done)" -- "$cur"))
                compopt -o nospace
            fi ;;
        export)
            if ((${#args[@]} == 0)); then _filedir zef; else _filedir -d; fi ;;
        demo) ;;
        *) ((${#args[@]} == 0)) && _filedir zef ;;
    esac
}
complete -F _qarnix_cli qarnix-cli

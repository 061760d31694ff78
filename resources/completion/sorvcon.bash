# bash completion for sorvcon and sorvgui.
#
# sorvcon's candidates come from the program itself (its hidden "complete"
# command): the commands, each command's options, and the group numbers and
# tablespace names of the instance the line names (or the demo instance).

_sorvcon()
{
    local cur=${COMP_WORDS[COMP_CWORD]}
    local IFS=$'\n'
    local candidates
    candidates=$("${COMP_WORDS[0]}" complete "${COMP_WORDS[@]:1:COMP_CWORD}" 2>/dev/null) || return 0
    local words=${candidates//'<files>'/}
    COMPREPLY=($(compgen -W "$words" -- "$cur"))
    if [[ $candidates == *'<files>'* ]]; then
        compopt -o filenames 2>/dev/null
        COMPREPLY+=($(compgen -f -- "$cur"))
    fi
}

_sorvgui()
{
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}
    # "sorvgui play ..." takes the console's play options: ask sorvcon beside it.
    if [[ ${COMP_WORDS[1]} == play && $COMP_CWORD -gt 1 ]]; then
        local console=${COMP_WORDS[0]%gui}con
        COMP_WORDS=("$console" "${COMP_WORDS[@]:1}")
        _sorvcon
        return
    fi
    case $prev in
        --instance | --scenario | --record | --transcript)
            compopt -o filenames 2>/dev/null
            COMPREPLY=($(compgen -f -- "$cur"))
            ;;
        *)
            COMPREPLY=($(compgen -W "--instance --record --scenario --transcript --trace --version play" -- "$cur"))
            ;;
    esac
}

complete -F _sorvcon sorvcon
complete -F _sorvgui sorvgui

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
    case $prev in
        --instance | --scenario | --record)
            compopt -o filenames 2>/dev/null
            COMPREPLY=($(compgen -f -- "$cur"))
            ;;
        *)
            COMPREPLY=($(compgen -W "--instance --scenario --record --trace --version" -- "$cur"))
            ;;
    esac
}

complete -F _sorvcon sorvcon
complete -F _sorvgui sorvgui

#!/usr/bin/env bash
# Prints, one line per given command line, the answers bash completion offers with the
# cursor at its end, sorted and space-separated. The completion is found the way an
# interactive shell finds it: bash-completion's loader looks the command up by its name.
# Usage: complete.sh COMMAND-LINE...
source /usr/share/bash-completion/bash_completion
export LC_ALL=C # the answers are sorted byte by byte

command_name=greylab-batch
_completion_loader "$command_name"
registration=$(complete -p "$command_name" 2>/dev/null) || {
    echo "no completion is installed for $command_name" >&2
    exit 1
}
function=$(sed -n 's/.* -F \([^ ]*\) .*/\1/p' <<<"$registration")

# Outside a real completion there are no options to change.
compopt() { :; }

# Bash hands a completion function the line cut into words at blanks and around "=",
# which it treats as a word of its own.
complete_line() {
    local line=$1 token tokens
    COMP_LINE=$line
    COMP_POINT=${#line}
    COMP_WORDS=()
    read -ra tokens <<<"$line"
    for token in "${tokens[@]}"; do
        while [[ $token == *=* ]]; do
            [[ -n ${token%%=*} ]] && COMP_WORDS+=("${token%%=*}")
            COMP_WORDS+=("=")
            token=${token#*=}
        done
        [[ -n $token ]] && COMP_WORDS+=("$token")
    done
    [[ $line == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    "$function" "$command_name" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf '%s\n' "${COMPREPLY[@]}" | sort | paste -sd ' '
}

for line in "$@"; do complete_line "$line"; done

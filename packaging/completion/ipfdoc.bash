# bash completion for ipfdoc: commands, each command's options, and help
# files (.inf, .hlp, any case) where a book is asked for.
_ipfdoc() {
  local cur prev words cword
  _init_completion || return

  local commands="info toc index text search html epub images"
  if [[ $cword -eq 1 ]]; then
    COMPREPLY=($(compgen -W "$commands --help --version" -- "$cur"))
    return
  fi

  local command=${words[1]} opts="--output -o --codepage --help -h"
  case $command in
    info | toc | index) opts+=" --json --crlf" ;;
    text) opts+=" --crlf --width -w --title -t --index-entry -k --subheadings --links --color --raw" ;;
    search) opts+=" --crlf --json --color --case-sensitive -s --word-regexp -w --files-with-matches -l --count -c" ;;
  esac

  case $prev in
    -o | --output)
      # A folder for html and images, a file or folder for epub, a file else.
      case $command in
        html | images) _filedir -d ;;
        *) _filedir ;;
      esac
      return
      ;;
    --codepage | -t | --title | -k | --index-entry) return ;;
    -w | --width) [[ $command == text ]] && return ;;
  esac

  if [[ $cur == --color=* ]]; then
    COMPREPLY=($(compgen -W "auto always never" -- "${cur#--color=}"))
    return
  fi
  if [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W "$opts" -- "$cur"))
    return
  fi
  # search takes a pattern first, then books and folders.
  if [[ $command == search ]]; then
    local k args=0
    for ((k = 2; k < cword; k++)); do
      [[ ${words[k]} != -* && ${words[k - 1]} != -o && ${words[k - 1]} != --output && ${words[k - 1]} != --codepage ]] && ((args++))
    done
    [[ $args -eq 0 ]] && return
    _filedir '@(inf|INF|hlp|HLP|Inf|Hlp)'
    return
  fi
  _filedir '@(inf|INF|hlp|HLP|Inf|Hlp)'
}
complete -F _ipfdoc ipfdoc

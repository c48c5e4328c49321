#!/bin/bash
# The shell completions of ipfdoc: bash completes the commands, a command's
# options and help files (with bash-completion's helpers); zsh and fish read
# theirs without error, where they are installed.
#   completion.sh SOURCE_DIR SCRATCH_DIR
set -u
src=$1/packaging/completion scratch=$2
status=0
rm -rf "$scratch" && mkdir -p "$scratch/books" || exit 1
touch "$scratch/books/a.inf" "$scratch/books/B.HLP" "$scratch/books/notes.txt"
mkdir "$scratch/books/sub"

if [ -f /usr/share/bash-completion/bash_completion ]; then
  # complete WORDS...: what completing the last word gives, one per line.
  complete_words() {
    bash -c '
      source /usr/share/bash-completion/bash_completion
      source "$0"
      COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1))
      COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}
      _ipfdoc ipfdoc "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
      [ ${#COMPREPLY[@]} -gt 0 ] && printf "%s\n" "${COMPREPLY[@]}" | sort' "$src/ipfdoc.bash" "$@"
  }
  check() {
    local want=$1 got
    shift
    got=$(cd "$scratch/books" && complete_words "$@" | tr '\n' ' ')
    if [ "$got" != "$want" ]; then
      echo "bash: '$*' completes to '$got', not '$want'"
      status=1
    fi
  }
  check "epub " ipfdoc e
  check "images index info " ipfdoc i
  check "--index-entry " ipfdoc text --index-
  check "B.HLP a.inf sub " ipfdoc text ""
  check "always " ipfdoc text --color=al
  check "" ipfdoc search ""
  check "B.HLP a.inf sub " ipfdoc search word ""
  check "sub " ipfdoc html -o ""
else
  echo "bash-completion is not installed: the bash completion is only parsed"
  bash -n "$src/ipfdoc.bash" || status=1
fi
if command -v zsh > /dev/null; then zsh -n "$src/_ipfdoc" || status=1; fi
if command -v fish > /dev/null; then fish --no-execute "$src/ipfdoc.fish" || status=1; fi
exit $status

# fish completion for ipfdoc: commands, each command's options, and help
# files (.inf, .hlp) where a book is asked for.
set -l commands info toc index text search html epub images

complete -c ipfdoc -f
complete -c ipfdoc -n "not __fish_seen_subcommand_from $commands" -l help -d 'Show the usage'
complete -c ipfdoc -n "not __fish_seen_subcommand_from $commands" -l version -d 'Show the version'
complete -c ipfdoc -n "not __fish_seen_subcommand_from $commands" -a info -d 'What each book is and holds'
complete -c ipfdoc -n "not __fish_seen_subcommand_from $commands" -a toc -d 'The contents as an indented tree'
complete -c ipfdoc -n "not __fish_seen_subcommand_from $commands" -a index -d 'The book\'s index'
complete -c ipfdoc -n "not __fish_seen_subcommand_from $commands" -a text -d 'The text for reading'
complete -c ipfdoc -n "not __fish_seen_subcommand_from $commands" -a search -d 'A word or a phrase in books and folders'
complete -c ipfdoc -n "not __fish_seen_subcommand_from $commands" -a html -d 'The books as static web pages'
complete -c ipfdoc -n "not __fish_seen_subcommand_from $commands" -a epub -d 'Each book as an EPUB file'
complete -c ipfdoc -n "not __fish_seen_subcommand_from $commands" -a images -d 'The book\'s pictures as PNG files'

# Help files (and folders, to reach them) where a book is asked for.
complete -c ipfdoc -n "__fish_seen_subcommand_from $commands" -a '(__fish_complete_suffix .inf; __fish_complete_suffix .INF; __fish_complete_suffix .hlp; __fish_complete_suffix .HLP)'

complete -c ipfdoc -n "__fish_seen_subcommand_from $commands" -s h -l help -d 'The command\'s usage'
complete -c ipfdoc -n "__fish_seen_subcommand_from $commands" -l codepage -x -d 'Read the text in code page N'
complete -c ipfdoc -n "__fish_seen_subcommand_from info toc index text search" -s o -l output -r -F -d 'Write FILE'
complete -c ipfdoc -n "__fish_seen_subcommand_from html images" -s o -l output -r -a '(__fish_complete_directories)' -d 'The folder to write'
complete -c ipfdoc -n "__fish_seen_subcommand_from epub" -s o -l output -r -F -d 'The file for one book, or the folder'
complete -c ipfdoc -n "__fish_seen_subcommand_from info toc index search" -l json -d 'One JSON object per line'
complete -c ipfdoc -n "__fish_seen_subcommand_from info toc index text search" -l crlf -d 'End lines with CR LF'
complete -c ipfdoc -n "__fish_seen_subcommand_from text search" -l color -x -a 'auto always never' -d 'Emphasis and colours'
complete -c ipfdoc -n "__fish_seen_subcommand_from text" -s w -l width -x -d 'Line width'
complete -c ipfdoc -n "__fish_seen_subcommand_from text" -s t -l title -x -d 'Headings whose title holds TEXT'
complete -c ipfdoc -n "__fish_seen_subcommand_from text" -s k -l index-entry -x -d 'Headings the index entries holding WORDS lead to'
complete -c ipfdoc -n "__fish_seen_subcommand_from text" -l subheadings -d 'Each chosen heading\'s sub-headings too'
complete -c ipfdoc -n "__fish_seen_subcommand_from text" -l links -d 'Each link\'s target after its text'
complete -c ipfdoc -n "__fish_seen_subcommand_from text" -l raw -d 'The stored bytes of the code page'
complete -c ipfdoc -n "__fish_seen_subcommand_from search" -s s -l case-sensitive -d 'Compare case exactly'
complete -c ipfdoc -n "__fish_seen_subcommand_from search" -s w -l word-regexp -d 'Whole words only'
complete -c ipfdoc -n "__fish_seen_subcommand_from search" -s l -l files-with-matches -d 'List the matching books'
complete -c ipfdoc -n "__fish_seen_subcommand_from search" -s c -l count -d 'Count matching headings per book'

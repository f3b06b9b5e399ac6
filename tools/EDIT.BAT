#!/bin/sh
# EDIT.BAT for zek: the E key of the result browser edits the file with
# $EDITOR (which may carry options, "emacs -nw"), or with vi.
# zek runs it as  /bin/sh EDIT.BAT FILE NAME .EXT DIRECTORY/
# $0 is not this file: zek checks the tool at the key press and runs a
# private copy of it ($TMPDIR/zek.XXXXXX/EDIT.BAT). It counts only as a file
# of yours or root's that only its owner may write, in a directory others
# may not write (or a sticky one); a link only when the link is yours.
set -f
exec ${EDITOR:-vi} "$1"

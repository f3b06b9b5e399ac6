#!/bin/sh
# EDIT.BAT for zek: the E key of the result browser edits the file with
# $EDITOR (which may carry options, "emacs -nw"), or with vi.
# zek runs it as  /bin/sh EDIT.BAT FILE NAME .EXT DIRECTORY/
set -f
exec ${EDITOR:-vi} "$1"

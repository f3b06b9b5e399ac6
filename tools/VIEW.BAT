#!/bin/sh
# VIEW.BAT for zek: the S key of the result browser shows the file.
# zek runs it as  /bin/sh VIEW.BAT FILE NAME .EXT DIRECTORY/
# (the host path of the file, its name without the last extension, that
# extension with its dot, its directory with a trailing "/").
# $0 is not this file: zek checks the tool at the key press and runs a
# private copy of it ($TMPDIR/zek.XXXXXX/VIEW.BAT). It counts only as a file
# of yours or root's that only its owner may write, in a directory others
# may not write (or a sticky one); a link only when the link is yours.
exec less -- "$1"

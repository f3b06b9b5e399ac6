#!/bin/sh
# VIEW.BAT for zek: the S key of the result browser shows the file.
# zek runs it as  /bin/sh VIEW.BAT FILE NAME .EXT DIRECTORY/
# (the host path of the file, its name without the last extension, that
# extension with its dot, its directory with a trailing "/").
exec less -- "$1"

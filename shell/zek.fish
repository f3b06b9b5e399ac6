# zek: runs the zek file finder and leaves the shell in the directory the
# run ends in (the directory of the single or the picked hit).
#
# A program cannot change its shell's directory, so zek writes its final
# directory into the file named by ZEK_CWD_FILE and this function changes
# into it. For fish; load it from ~/.config/fish/config.fish with
#   source /path/to/share/zek/zek.fish
# The program is ZEK_BIN when that is set, else the zek installed beside
# this file (share/zek/zek.fish -> bin/zek), else zek found in PATH.

# Where this file lies, made absolute now: the user may source it by a
# relative name and change directory later.
set -g __zek_fish_installed (builtin realpath -- (status dirname)/../../bin/zek 2>/dev/null)

function zek --description 'zek file finder; leaves the shell in the directory of the hit'
    set -l tmp /tmp
    if set -q TMPDIR[1]; and test -n "$TMPDIR"
        set tmp $TMPDIR
    end
    set -l cwd_file (command mktemp "$tmp/zek-cwd.XXXXXX"); or return 1
    # Ctrl-C ends the program, and fish then drops the rest of this
    # function: the handler below removes the file after the command line.
    set -g __zek_fish_pending $cwd_file

    if set -q ZEK_BIN[1]; and test -n "$ZEK_BIN"
        ZEK_CWD_FILE=$cwd_file $ZEK_BIN $argv
    else if test -n "$__zek_fish_installed"; and test -x "$__zek_fish_installed"
        ZEK_CWD_FILE=$cwd_file $__zek_fish_installed $argv
    else
        ZEK_CWD_FILE=$cwd_file command zek $argv
    end
    set -l zek_status $status

    # The whole file, line ends included: read stops only at a NUL, which
    # no path holds. An empty file leaves dir empty.
    set -l dir
    read -z dir <$cwd_file
    command rm -f -- $cwd_file
    set -e __zek_fish_pending

    # A run stopped by Ctrl-C or another signal did not end in order: the
    # shell stays where it is.
    if test $zek_status -le 128; and test -n "$dir"; and test -d "$dir"
        and not test "$dir" -ef .
        cd -- $dir
    end
    return $zek_status
end

function __zek_fish_cleanup --on-event fish_postexec --on-event fish_exit
    if set -q __zek_fish_pending[1]
        command rm -f -- $__zek_fish_pending
        set -e __zek_fish_pending
    end
end

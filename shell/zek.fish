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
    set -l jobs_before (__zek_fish_last_job)

    if set -q ZEK_BIN[1]; and test -n "$ZEK_BIN"
        ZEK_CWD_FILE=$cwd_file $ZEK_BIN $argv
    else if test -n "$__zek_fish_installed"; and test -x "$__zek_fish_installed"
        ZEK_CWD_FILE=$cwd_file $__zek_fish_installed $argv
    else
        ZEK_CWD_FILE=$cwd_file command zek $argv
    end
    set -l zek_status $status

    # Ctrl-Z: fish goes on with this function while the program is a
    # stopped job, a new last job. The prompt after it has ended finishes.
    set -l jobs_after (__zek_fish_last_job)
    if test -n "$jobs_after"; and test "$jobs_after" != "$jobs_before"
        set -e __zek_fish_pending
        set -ga __zek_fish_stopped $cwd_file
        return $zek_status
    end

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

# The process of the shell's last job; nothing when it has none.
function __zek_fish_last_job
    jobs --last --pid 2>/dev/null | string match -r '^[0-9]+$'
end

# At a prompt: for each stopped run, the change of directory once the run
# has ended in order (its file holds the directory), or the file removed
# once the run has ended otherwise. An event handler, so the user's own
# fish_prompt stays as it is.
function __zek_fish_finish --on-event fish_prompt
    set -l left
    for file in $__zek_fish_stopped
        if test -s $file
            set -l dir
            read -z dir <$file
            command rm -f -- $file
            if test -n "$dir"; and test -d "$dir"; and not test "$dir" -ef .
                cd -- $dir
            end
        else if test -e $file; and jobs -q
            set -a left $file
        else
            command rm -f -- $file
        end
    end
    set -g __zek_fish_stopped $left
end

# When the shell exits: the files of runs never resumed.
function __zek_fish_forget_stopped --on-event fish_exit
    if set -q __zek_fish_stopped[1]
        command rm -f -- $__zek_fish_stopped
    end
    set -g __zek_fish_stopped
end

# zek: runs the zek file finder and leaves the shell in the directory the
# run ends in (the directory of the single or the picked hit).
#
# A program cannot change its shell's directory, so zek writes its final
# directory into the file named by ZEK_CWD_FILE and this function changes
# into it. For bash and zsh; load it from ~/.bashrc or ~/.zshrc with
#   . /path/to/share/zek/zek.sh
# The program is ZEK_BIN when that is set, else the zek installed beside
# this file (share/zek/zek.sh -> bin/zek), else zek found in PATH.

# Where this file lies, made absolute now: the user may source it by a
# relative name and change directory later.
if [ -n "${ZSH_VERSION:-}" ]; then
  eval '_zek_sh_file=${(%):-%x}'
else
  _zek_sh_file=${BASH_SOURCE[0]:-}
fi
case $_zek_sh_file in
  */*) _zek_sh_installed=$(cd -- "${_zek_sh_file%/*}/../../bin" 2>/dev/null && pwd -P) ;;
  *) _zek_sh_installed=$(cd -- ../../bin 2>/dev/null && pwd -P) ;;
esac
_zek_sh_installed=${_zek_sh_installed:+$_zek_sh_installed/zek}
unset _zek_sh_file

# The files of runs stopped with Ctrl-Z. The shell's next prompts finish
# such a run once it has ended (after fg): bash goes on with the function
# as soon as the program stops, and zsh, after fg, goes on with it in a
# subshell, whose cd would be lost.
[ -n "${_zek_sh_runs+set}" ] || _zek_sh_runs=()

# At a prompt: for each stopped run, the change of directory once the run
# has ended in order (its file holds the directory), or the file removed
# once the run has ended otherwise. The user's $? is kept for the prompt.
_zek_sh_finish() {
  local zek_last=$? zek_file zek_dir
  local -a zek_left
  zek_left=()
  for zek_file in "${_zek_sh_runs[@]}"; do
    if [ -s "$zek_file" ]; then
      zek_dir=$(cat -- "$zek_file" && printf x) || zek_dir=x
      zek_dir=${zek_dir%x}
      rm -f -- "$zek_file"
      if [ -n "$zek_dir" ] && [ -d "$zek_dir" ] && ! [ "$zek_dir" -ef . ]; then
        cd -- "$zek_dir"
      fi
    elif [ -e "$zek_file" ] && _zek_sh_has_jobs; then
      zek_left+=("$zek_file")
    else
      rm -f -- "$zek_file"
    fi
  done
  _zek_sh_runs=("${zek_left[@]}")
  return "$zek_last"
}

# Whether the shell still has a job, which may be the stopped run.
_zek_sh_has_jobs() {
  if [ -n "${ZSH_VERSION:-}" ]; then
    (( ${#jobstates} > 0 ))
  else
    [ -n "$(jobs -p)" ]
  fi
}

# When the shell exits: the files of runs never resumed.
_zek_sh_cleanup() {
  [ "${#_zek_sh_runs[@]}" -eq 0 ] || rm -f -- "${_zek_sh_runs[@]}"
  _zek_sh_runs=()
}

# The hooks, added beside the user's own: zsh has lists of them; bash has
# one PROMPT_COMMAND (a text, or since 5.1 an array) and one EXIT trap,
# which get ours in front. bash's are added when a run first stops, so a
# PROMPT_COMMAND set after this file was loaded is kept as well.
_zek_sh_watch() {
  if [ -n "${ZSH_VERSION:-}" ]; then
    zmodload -i zsh/parameter
    autoload -Uz add-zsh-hook
    add-zsh-hook precmd _zek_sh_finish
    add-zsh-hook zshexit _zek_sh_cleanup
    return
  fi
  local zek_old
  case "$(declare -p PROMPT_COMMAND 2>/dev/null)" in
    "declare -a"*)
      case " ${PROMPT_COMMAND[*]} " in
        *" _zek_sh_finish "*) ;;
        *) PROMPT_COMMAND=(_zek_sh_finish "${PROMPT_COMMAND[@]}") ;;
      esac ;;
    *)
      case "${PROMPT_COMMAND:-}" in
        _zek_sh_finish*) ;;
        *) PROMPT_COMMAND="_zek_sh_finish${PROMPT_COMMAND:+
$PROMPT_COMMAND}" ;;
      esac ;;
  esac
  zek_old=$(trap -p EXIT)
  case "$zek_old" in
    *_zek_sh_cleanup*) ;;
    *)
      zek_old=${zek_old#"trap -- "}
      zek_old=${zek_old%" EXIT"}
      eval "zek_old=${zek_old:-''}"
      trap -- "_zek_sh_cleanup${zek_old:+
$zek_old}" EXIT ;;
  esac
}
[ -z "${ZSH_VERSION:-}" ] || _zek_sh_watch

zek() {
  local zek_cwd_file zek_status zek_dir zek_interrupted= zek_old_trap=
  local zek_subshell=${ZSH_SUBSHELL:-0}
  zek_cwd_file=$(mktemp "${TMPDIR:-/tmp}/zek-cwd.XXXXXX") || return 1
  # Listed first: zsh leaves the function where the program stops, and
  # only its prompt hook can finish the run.
  _zek_sh_runs+=("$zek_cwd_file")
  # Ctrl-C ends the program; without a trap bash would also drop the rest
  # of this function and leave the temporary file behind. zsh gives the
  # function a trap of its own; bash gets the caller's back below.
  if [ -n "${ZSH_VERSION:-}" ]; then
    setopt localoptions localtraps
  else
    zek_old_trap=$(trap -p INT)
  fi
  trap 'zek_interrupted=1' INT
  if [ -n "${ZEK_BIN:-}" ]; then
    ZEK_CWD_FILE=$zek_cwd_file "$ZEK_BIN" "$@"
  elif [ -n "$_zek_sh_installed" ] && [ -x "$_zek_sh_installed" ]; then
    ZEK_CWD_FILE=$zek_cwd_file "$_zek_sh_installed" "$@"
  else
    ZEK_CWD_FILE=$zek_cwd_file command zek "$@"
  fi
  zek_status=$?
  if [ -z "${ZSH_VERSION:-}" ]; then
    if [ -n "$zek_old_trap" ]; then eval "$zek_old_trap"; else trap - INT; fi
  fi
  # zsh after Ctrl-Z and fg: this is a subshell, and its status says only
  # that the program stopped once. The file of a run that ended in order
  # stays for the shell's prompt hook.
  if [ "${ZSH_SUBSHELL:-0}" != "$zek_subshell" ]; then
    [ -s "$zek_cwd_file" ] || rm -f -- "$zek_cwd_file"
    return "$zek_status"
  fi
  # bash after Ctrl-Z: the program is a stopped job (128 + SIGTSTP, or
  # SIGSTOP, SIGTTIN, SIGTTOU); the prompt after it has ended finishes.
  if [ "$zek_status" -ge 147 ] && [ "$zek_status" -le 150 ] &&
     [ -n "$(jobs -p %+ 2>/dev/null)" ]; then
    _zek_sh_watch
    return "$zek_status"
  fi
  _zek_sh_forget "$zek_cwd_file"
  # The x keeps line ends at the end of the path, which $(...) would drop.
  zek_dir=$(cat -- "$zek_cwd_file" && printf x) || zek_dir=x
  zek_dir=${zek_dir%x}
  rm -f -- "$zek_cwd_file"
  # A run stopped by Ctrl-C or another signal did not end in order: the
  # shell stays where it is. A shell in the terminal's process group gets
  # the Ctrl-C itself; under job control only the program's status tells.
  if [ -n "$zek_interrupted" ] || [ "$zek_status" -gt 128 ]; then
    [ "$zek_status" -ne 0 ] || zek_status=130
    return "$zek_status"
  fi
  if [ -n "$zek_dir" ] && [ -d "$zek_dir" ] && ! [ "$zek_dir" -ef . ]; then
    cd -- "$zek_dir"
  fi
  return "$zek_status"
}

# Takes a run's file off the list of stopped runs.
_zek_sh_forget() {
  local zek_file
  local -a zek_left
  zek_left=()
  for zek_file in "${_zek_sh_runs[@]}"; do
    [ "$zek_file" = "$1" ] || zek_left+=("$zek_file")
  done
  _zek_sh_runs=("${zek_left[@]}")
}

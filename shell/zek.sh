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

zek() {
  local zek_cwd_file zek_status zek_dir zek_interrupted= zek_old_trap=
  zek_cwd_file=$(mktemp "${TMPDIR:-/tmp}/zek-cwd.XXXXXX") || return 1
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

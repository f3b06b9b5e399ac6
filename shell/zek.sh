# zek: runs the zek file finder and leaves the shell in the directory the
# run ends in (the directory of the single or the picked hit).
#
# A program cannot change its shell's directory, so zek writes its final
# directory into the file named by ZEK_CWD_FILE and this function changes
# into it. For bash and zsh; load it from ~/.bashrc or ~/.zshrc with
#   . /path/to/zek/shell/zek.sh
# ZEK_BIN, when set, names the program; otherwise zek is looked up in PATH.
zek() {
  local zek_cwd_file zek_status zek_dir
  zek_cwd_file=$(mktemp "${TMPDIR:-/tmp}/zek-cwd.XXXXXX") || return 1
  if [ -n "${ZEK_BIN:-}" ]; then
    ZEK_CWD_FILE=$zek_cwd_file "$ZEK_BIN" "$@"
  else
    ZEK_CWD_FILE=$zek_cwd_file command zek "$@"
  fi
  zek_status=$?
  # The x keeps line ends at the end of the path, which $(...) would drop.
  zek_dir=$(cat -- "$zek_cwd_file" && printf x) || zek_dir=x
  zek_dir=${zek_dir%x}
  rm -f -- "$zek_cwd_file"
  if [ -n "$zek_dir" ] && [ -d "$zek_dir" ] && ! [ "$zek_dir" -ef . ]; then
    cd -- "$zek_dir"
  fi
  return "$zek_status"
}

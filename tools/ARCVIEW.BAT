#!/bin/sh
# ARCVIEW.BAT for zek: the A key of the result browser lists an archive
# with the tool that fits its extension, page by page ($PAGER or less).
# zek runs it as  /bin/sh ARCVIEW.BAT FILE NAME .EXT DIRECTORY/
# $0 is not this file: zek checks the tool at the key press and runs a
# private copy of it ($TMPDIR/zek.XXXXXX/ARCVIEW.BAT). It counts only as a file
# of yours or root's that only its owner may write, in a directory others
# may not write (or a sticky one); a link only when the link is yours.
file=$1 given_ext=$3
name=$(printf '%s' "$2" | tr '[:upper:]' '[:lower:]')
ext=$(printf '%s' "$3" | tr '[:upper:]' '[:lower:]')

# A compressed tar archive: a.tar.gz arrives as the name a.tar, ext .gz.
case $ext in
  .gz|.bz2|.xz|.zst|.lz|.lzma|.z)
    case $name in *.tar) ext=.tar ;; esac ;;
esac

case $ext in
  .zip|.jar|.war|.apk|.epub|.odt|.ods|.odp|.docx|.xlsx|.pptx)
    set -- unzip -l "$file" ;;
  .tar|.tgz|.taz|.tbz|.tbz2|.txz|.tzst|.tlz)
    set -- tar -tvf "$file" ;;
  .gz|.z) set -- gzip -l "$file" ;;
  .bz2) set -- bzip2 -tv "$file" ;;
  .xz|.lzma) set -- xz -l "$file" ;;
  .zst) set -- zstd -l "$file" ;;
  .7z) set -- 7z l "$file" ;;
  .rar) set -- unrar l "$file" ;;
  .arj) set -- arj l "$file" ;;
  .lzh|.lha) set -- lha l "$file" ;;
  .cab) set -- cabextract -l "$file" ;;
  .deb) set -- dpkg-deb -c "$file" ;;
  .rpm) set -- rpm -qlp "$file" ;;
  .iso) set -- isoinfo -l -i "$file" ;;
  .cpio) set -- cpio -itv -F "$file" ;;
  *) set -- ;;
esac

pager=${PAGER:-less}
command -v "${pager%% *}" >/dev/null 2>&1 || pager=cat
{
  if [ $# -eq 0 ]; then
    printf 'ARCVIEW.BAT: keine Archivart für %s bekannt.\n' "$given_ext"
  elif ! command -v "$1" >/dev/null 2>&1; then
    printf 'ARCVIEW.BAT: %s nicht gefunden, es wird für %s gebraucht.\n' "$1" "$given_ext"
  else
    "$@" 2>&1
  fi
} | $pager

# The licence notices of the libraries that a package ships, in one folder
# (licenses/): a subfolder per library holding its Debian copyright file and
# the upstream licence files, and an index (README.txt) that says which
# shipped file comes from which library under which licences. Sourced by
# scripts/build-windows.sh (the zip and the installer) and
# scripts/deb-notices.sh (the Debian package).
#
#   notices_begin DIR [windows]        starts an empty notice folder DIR;
#                                      "windows": every file is named for
#                                      Windows (see notices_name)
#   notices_from_source NAME SRCDIR WHAT...
#                                      the notices of Debian source package
#                                      NAME unpacked in SRCDIR (debian/copyright
#                                      and the licence files at its top), for
#                                      the shipped files WHAT
#   notices_from_package PKG WHAT...   the copyright file of the installed
#                                      Debian package PKG, for WHAT
#   notices_end windows|debian         writes the index
# Each function fails (status 1, a line on standard error) when the notice it
# needs is not there, so that nothing ships without its notice.

notices_dir=""
notices_index=()
notices_kind=""

notices_begin() {
  notices_dir="$1"
  notices_kind="${2:-}"
  notices_index=()
  rm -rf "$notices_dir" && mkdir -p "$notices_dir"
}

# The name under which a notice file is kept. For Windows every file ends in
# .txt, so that a double-click opens it, and Debian's copyright file is
# debian-copyright.txt: a name of its own, since Windows does not tell
# "copyright" from upstream's "COPYRIGHT" (OpenCV ships both).
notices_name() {  # file name as found; "debian" for Debian's copyright file
  local name="$1"
  [[ "$notices_kind" == windows ]] || { [[ "$name" == debian ]] && echo copyright || echo "$name"; return 0; }
  [[ "$name" == debian ]] && name=debian-copyright
  shopt -s nocasematch
  [[ "$name" == *.txt ]] || name="$name.txt"
  shopt -u nocasematch
  echo "$name"
}

# The licence names that a copyright file gives: the short names of its
# machine-readable License fields, or "(see copyright)" for a file in free form.
notices_licences() {
  local names
  head -n1 "$1" | grep -q '^Format:' || { echo "(see copyright)"; return 0; }
  names="$(sed -n 's/^License: *\([^ ].*\)$/\1/p' "$1" | sort -u | paste -sd ';' - | sed 's/;/, /g')"
  echo "${names:-(see copyright)}"
}

notices_add() {  # name, folder, version, what...
  local name="$1" dir="$2" version="$3"; shift 3
  notices_index+=("$name|$version|$(notices_licences "$dir/$(notices_name debian)")|$*")
}

notices_from_source() {
  local name="$1" srcdir="$2"; shift 2
  [[ -f "$srcdir/debian/copyright" ]] || { echo "notices: no debian/copyright in $srcdir (for $*)" >&2; return 1; }
  local dir="$notices_dir/$name" version f
  mkdir -p "$dir"
  cp "$srcdir/debian/copyright" "$dir/$(notices_name debian)"
  # Upstream's own licence files at the top of the source; Qt's commercial
  # licence agreement is not the licence of an open-source build.
  while IFS= read -r -d '' f; do
    cp "$f" "$dir/$(notices_name "$(basename "$f")")"
  done < <(find "$srcdir" -maxdepth 1 -type f \( -iname 'LICEN[CS]E*' -o -iname 'COPYING*' -o -iname 'COPYRIGHT*' \
           -o -iname 'NOTICE*' -o -name 'README.ijg' \) ! -name 'LICENSE.QT-LICENSE-AGREEMENT*' -print0 | sort -z)
  version="$(dpkg-parsechangelog -l "$srcdir/debian/changelog" -S Version 2>/dev/null || basename "$srcdir")"
  notices_add "$name" "$dir" "$version" "$@"
}

notices_from_package() {
  local pkg="$1"; shift
  # A package's doc folder may be a link to that of the package it comes with.
  local copyright; copyright="$(readlink -f "/usr/share/doc/$pkg/copyright" 2>/dev/null || true)"
  [[ -n "$copyright" && -f "$copyright" ]] || { echo "notices: no /usr/share/doc/$pkg/copyright (for $*)" >&2; return 1; }
  local dir="$notices_dir/$pkg"
  mkdir -p "$dir"
  cp "$copyright" "$dir/$(notices_name debian)"
  notices_add "$pkg" "$dir" "$(dpkg-query -W -f='${Version}' "$pkg" 2>/dev/null)" "$@"
}

# The Debian package that holds FILE (an installed path).
notices_package_of() {
  # dpkg knows a file by the path its package gave it: on a merged /usr
  # system that may be the link (/lib/...) or the file (/usr/lib/...).
  local owner="" real p
  real="$(readlink -f "$1")"
  for p in "$1" "$real" "${real#/usr}" "$(dirname "$1")/$(basename "$real")"; do
    owner="$(dpkg -S "$p" 2>/dev/null)" && break
  done
  [[ -n "$owner" ]] || return 0
  owner="${owner%%$'\n'*}"
  owner="${owner%%:*}"
  echo "${owner%%, *}"
}

# The index, in Japanese and English. "windows": the libraries are shipped
# in the folder; CR LF line ends and a byte-order mark (Notepad and the
# installer's licence page). "debian": the libraries are Debian's own
# packages that the programs use.
notices_end() {
  local kind="$1" entry name version licences what
  {
    if [[ "$kind" == windows ]]; then
      echo "同梱しているライブラリのライセンス / Licences of the bundled libraries"
      echo "======================================================================"
      echo
      echo "このプログラムといっしょに配布しているライブラリの著作権表示とライセンスの全文を、"
      echo "ライブラリごとのフォルダに入れています(debian-copyright.txt は Debian のソースパッケージの"
      echo "著作権ファイル、ほかは原作者のライセンスファイル)。"
      echo
      echo "The copyright notices and full licence texts of the libraries distributed with"
      echo "this program, one folder per library (debian-copyright.txt is the Debian source"
      echo "package's copyright file, the others are upstream's licence files)."
    else
      echo "使っているライブラリのライセンス / Licences of the libraries used"
      echo "=================================================================="
      echo
      echo "このプログラムがリンクする、または取り込んでいるライブラリの Debian パッケージの"
      echo "著作権ファイルを、パッケージごとのフォルダに入れています。"
      echo
      echo "The copyright files of the Debian packages whose libraries this program links"
      echo "against or compiles in, one folder per package."
    fi
    echo
    for entry in "${notices_index[@]}"; do
      IFS='|' read -r name version licences what <<<"$entry"
      echo "■ $name $version"
      echo "  ライセンス / licences: $licences"
      echo "  使われかた / as: $what"
      echo "  全文 / full text: $name/"
      echo
    done
  } > "$notices_dir/README.txt"
  if [[ "$kind" == windows ]]; then
    sed -i 's/$/\r/' "$notices_dir/README.txt"
    sed -i '1s/^/\xef\xbb\xbf/' "$notices_dir/README.txt"
    notices_check_case || return 1
  fi
}

# Windows keeps one of two names that differ only in case (extracting the
# zip, installing): every path in the folder must be unique regardless of
# case, or a notice would be lost on the user's disk.
notices_check_case() {
  local clashes
  clashes="$(cd "$notices_dir" && find . -mindepth 1 | sort -f | uniq -di)"
  if [[ -n "$clashes" ]]; then
    echo "notices: paths in $notices_dir that differ only in case (one would be lost on Windows):" >&2
    (cd "$notices_dir" && find . -mindepth 1 | sort -f | uniq -Di) >&2
    return 1
  fi
}

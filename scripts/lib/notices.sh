# The licence notices of the libraries that a package ships, in one folder
# (licenses/): a subfolder per library holding its Debian copyright file and
# the upstream licence files, and an index (README.txt) that says which
# shipped file comes from which library under which licences. Sourced by
# scripts/build-windows.sh (the zip and the installer) and
# scripts/deb-notices.sh (the Debian package).
#
#   notices_begin DIR                  starts an empty notice folder DIR
#   notices_from_source NAME SRCDIR WHAT...
#                                      the notices of Debian source package
#                                      NAME unpacked in SRCDIR (debian/copyright
#                                      and the licence files at its top), for
#                                      the shipped files WHAT
#   notices_from_package PKG WHAT...   the copyright file of the installed
#                                      Debian package PKG, for WHAT
#   notices_end                        writes the index
# Each function fails (status 1, a line on standard error) when the notice it
# needs is not there, so that nothing ships without its notice.

notices_dir=""
notices_index=()

notices_begin() {
  notices_dir="$1"
  notices_index=()
  rm -rf "$notices_dir" && mkdir -p "$notices_dir"
}

# The licence names that a copyright file gives: the short names of its
# machine-readable License fields, or "(see copyright)" for a file in free form.
notices_licences() {
  local names
  names="$(sed -n 's/^License: *\([^ ].*\)$/\1/p' "$1" | sort -u | paste -sd ';' - | sed 's/;/, /g')"
  echo "${names:-(see copyright)}"
}

notices_add() {  # name, folder, version, what...
  local name="$1" dir="$2" version="$3"; shift 3
  notices_index+=("$name|$version|$(notices_licences "$dir/copyright")|$*")
}

notices_from_source() {
  local name="$1" srcdir="$2"; shift 2
  [[ -f "$srcdir/debian/copyright" ]] || { echo "notices: no debian/copyright in $srcdir (for $*)" >&2; return 1; }
  local dir="$notices_dir/$name" version
  mkdir -p "$dir"
  cp "$srcdir/debian/copyright" "$dir/copyright"
  # Upstream's own licence files at the top of the source; Qt's commercial
  # licence agreement is not the licence of an open-source build.
  find "$srcdir" -maxdepth 1 -type f \( -iname 'LICEN[CS]E*' -o -iname 'COPYING*' -o -iname 'COPYRIGHT*' \
       -o -iname 'NOTICE*' -o -name 'README.ijg' \) ! -name 'LICENSE.QT-LICENSE-AGREEMENT*' \
       -exec cp {} "$dir/" \;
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
  cp "$copyright" "$dir/copyright"
  notices_add "$pkg" "$dir" "$(dpkg-query -W -f='${Version}' "$pkg" 2>/dev/null)" "$@"
}

# The Debian package that holds FILE (an installed path).
notices_package_of() {
  dpkg -S "$(readlink -f "$1")" 2>/dev/null | head -n1 | cut -d: -f1 | sed 's/, .*//'
}

# The index, in Japanese and English. CR LF line ends and a byte-order mark
# when asked (the Windows folder: Notepad and the installer's licence page).
notices_end() {
  local windows="${1:-}" entry name version licences what
  {
    echo "同梱しているライブラリのライセンス / Licences of the bundled libraries"
    echo "======================================================================"
    echo
    echo "このフォルダには、このプログラムといっしょに配布しているライブラリの"
    echo "著作権表示とライセンスの全文を、ライブラリごとのフォルダに入れています"
    echo "(copyright は Debian のソースパッケージの著作権ファイル、ほかは原作者のライセンスファイル)。"
    echo
    echo "This folder holds the copyright notices and the full licence texts of the"
    echo "libraries distributed with this program, one folder per library (copyright is"
    echo "the Debian source package's copyright file, the others are upstream's licence files)."
    echo
    for entry in "${notices_index[@]}"; do
      IFS='|' read -r name version licences what <<<"$entry"
      echo "■ $name $version"
      echo "  ライセンス / licences: $licences"
      echo "  含まれるもの / shipped as: $what"
      echo "  全文 / full text: $name/"
      echo
    done
  } > "$notices_dir/README.txt"
  if [[ "$windows" == windows ]]; then
    sed -i 's/$/\r/' "$notices_dir/README.txt"
    sed -i '1s/^/\xef\xbb\xbf/' "$notices_dir/README.txt"
  fi
}

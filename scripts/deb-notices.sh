#!/usr/bin/env bash
# Writes the Debian package's copyright file (machine-readable, format 1.0)
# and its licenses/ folder into an installed tree, from what the tree's
# programs use: the copyright file of each Debian package that holds a
# library they link against, of the header library compiled into them
# (nlohmann-json) and of Qt's translations that they load. Run by the install
# step (CMakeLists.txt) for the Debian package and any Linux installation.
#
#   scripts/deb-notices.sh PREFIX      PREFIX: the installed tree's /usr
#
# Fails when a library's package or its copyright file cannot be found.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
prefix="$1"
doc="$prefix/share/doc/zekutoolsv"
. "$here/scripts/lib/notices.sh"

libraries="$(ldconfig -p)"
declare -A used=()
add_used() { used[$1]="${used[$1]:+${used[$1]}, }$2"; }
for program in "$prefix"/bin/*; do
  [[ "$(head -c4 "$program" | od -An -c | tr -d ' ')" == *ELF* ]] || continue
  for soname in $(objdump -p "$program" | awk '/NEEDED/ { print $2 }'); do
    path="$(awk -v n="$soname" '$1 == n && /x86-64/ { print $NF; exit }' <<<"$libraries")"
    [[ -n "$path" ]] || { echo "deb-notices: $soname of $(basename "$program") not found" >&2; exit 1; }
    pkg="$(notices_package_of "$path")"
    [[ -n "$pkg" ]] || { echo "deb-notices: no Debian package holds $path" >&2; exit 1; }
    [[ ",${used[$pkg]:-}," == *"$soname"* ]] || add_used "$pkg" "$soname"
  done
done
json="$(notices_package_of /usr/include/nlohmann/json.hpp)"
[[ -n "$json" ]] || { echo "deb-notices: nlohmann/json.hpp is in no package" >&2; exit 1; }
add_used "$json" "compiled into the programs (headers)"
add_used qttranslations5-l10n "Qt's Japanese texts, loaded at run time"

mkdir -p "$doc"
notices_begin "$doc/licenses"
for pkg in $(printf '%s\n' "${!used[@]}" | sort); do
  notices_from_package "$pkg" "${used[$pkg]}"
done
notices_end debian

cat > "$doc/copyright" <<'COPYRIGHT'
Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: zekuToolSV
Upstream-Contact: zekuToolSV developers <zekutoolsv@localhost>
Comment: The programs link against Debian's Qt 5, OpenCV, simdjson and the
 C and C++ runtime libraries, which this package depends on, and compile in
 the nlohmann-json headers. The copyright file of each of those Debian
 packages is in /usr/share/doc/zekutoolsv/licenses/, listed in its README.txt.

Files: *
Copyright: zekuToolSV developers
License: zekuToolSV
 The authors have not yet stated a licence for zekuToolSV's own files.
COPYRIGHT
echo "deb-notices: copyright and the notices of ${#used[@]} packages in $doc"

#!/usr/bin/env bash
# Cross-builds the Windows (x86-64) programs on Debian 12 with MinGW-w64 and
# packs them: a portable zip and a per-user NSIS installer, both in
# build-windows/.
#
# The libraries are built from Debian's own source packages (apt-get source
# through a private apt configuration whose deb-src entries are derived from
# this machine's apt sources; the system's configuration is left alone) into
# a cache outside the clone, keyed by the source versions and by this
# recipe, so that later runs only build the tool.
#
#   scripts/build-windows.sh            everything (dependencies when missing)
#   scripts/build-windows.sh --deps     only the dependency cache
#
# Environment: ZEKU_WIN_CACHE (default ~/.cache/zekuToolSV-windows),
# JOBS (default: the number of processors).
# See docs/windows.md for what is built how, and the measured times.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
cache="${ZEKU_WIN_CACHE:-$HOME/.cache/zekuToolSV-windows}"
jobs="${JOBS:-$(nproc)}"
only_deps=0
[[ "${1:-}" == "--deps" ]] && only_deps=1

log() { printf '== %s: %s\n' "$(date +%H:%M:%S)" "$*"; }

# --- packages of the build machine ------------------------------------------
SUDO=""
[[ "$(id -u)" -ne 0 ]] && SUDO="sudo"
need=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-tools binutils-mingw-w64-x86-64
      cmake make nasm dpkg-dev pkg-config nsis zip qttranslations5-l10n qtbase5-dev-tools
      nlohmann-json3-dev)
missing=()
for p in "${need[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  log "installing ${missing[*]}"
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get update -q
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}" </dev/null
fi

# The POSIX-thread flavour of the compilers (std::thread, std::mutex), under
# the plain names that Qt's mkspec and CMake look for, without touching the
# system's alternatives.
tools="$cache/toolchain-bin"
mkdir -p "$tools"
for t in gcc g++ cpp gcc-ar gcc-nm gcc-ranlib; do
  ln -sf "/usr/bin/x86_64-w64-mingw32-$t-posix" "$tools/x86_64-w64-mingw32-$t"
done
export PATH="$tools:$PATH"
host=x86_64-w64-mingw32

# --- Debian sources through a private apt configuration -----------------------
apt_dir="$cache/apt"
mkdir -p "$apt_dir/parts" "$apt_dir/lists/partial"
: > "$apt_dir/parts.tmp"
for f in /etc/apt/sources.list.d/*.sources; do
  [[ -e "$f" ]] || continue
  # deb822 stanzas of Debian's own archives, turned into source entries
  awk 'BEGIN { RS = ""; ORS = "\n\n" } /debian\.org|debian-security/ { sub(/Types: deb\n/, "Types: deb-src\n"); sub(/Types: deb /, "Types: deb-src "); print }' "$f" >> "$apt_dir/parts.tmp"
done
if [[ -f /etc/apt/sources.list ]]; then
  grep -E '^deb\s+\S*(debian\.org|debian-security)' /etc/apt/sources.list | sed 's/^deb /deb-src /' > "$apt_dir/parts/debian-src.list" || true
fi
mv "$apt_dir/parts.tmp" "$apt_dir/parts/debian-src.sources"
APT=(-o Dir::Etc::SourceList=/dev/null -o "Dir::Etc::SourceParts=$apt_dir/parts"
     -o "Dir::State::Lists=$apt_dir/lists" -o Debug::NoLocking=1 -o APT::Sandbox::User=root)
if [[ -z "$(ls "$apt_dir/lists" 2>/dev/null | grep -v partial)" || -n "$(find "$apt_dir/lists" -maxdepth 1 -name '*Sources*' -mtime +7)" ]]; then
  log "reading the source lists"
  apt-get "${APT[@]}" update -q >/dev/null
fi

# The source packages (Debian's names). qtwebsockets and qttranslations are
# not among them: see docs/windows.md (the tool's own WebSocket transport
# replaces the first; the second is data, taken from the installed
# qttranslations5-l10n).
SOURCES=(zlib libjpeg-turbo libpng1.6 qtbase-opensource-src opencv simdjson nlohmann-json3 googletest)
src="$cache/src"
prefix="$cache/prefix"
mkdir -p "$src" "$prefix"

# Fetches and unpacks one source package into $src, trying the newest version
# first and older ones when a file of it cannot be downloaded.
fetch() {
  local p="$1" v dir
  for v in $(apt-cache "${APT[@]}" showsrc "$p" | awk '/^Version:/ { print $2 }' | sort -V -r -u); do
    dir="$(find "$src" -maxdepth 1 -type d -name "$p-${v#*:}" -print -quit)"
    dir="${dir:-$src/$p-$(sed 's/^[0-9]*://; s/-[^-]*$//' <<<"$v")}"
    if [[ -d "$dir" ]]; then echo "$dir"; return 0; fi
    if (cd "$src" && apt-get "${APT[@]}" source -q "$p=$v" >"$src/$p.log" 2>&1); then
      echo "$dir"; return 0
    fi
    echo "  $p $v could not be fetched, trying an older version" >&2
  done
  echo "the source of $p could not be fetched (see $src/$p.log)" >&2
  return 1
}

# --- recipe ---
cmake_common=(-DCMAKE_TOOLCHAIN_FILE="$here/cmake/mingw-w64-x86_64.cmake" -DCMAKE_BUILD_TYPE=Release
              -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix")
# Each library is built once into $prefix and marked done with a stamp named
# after its source version, its build function and the toolchain file, so a
# change to any of them (or a new Debian version) rebuilds that library.
step_key() {  # step name, source package
  local v
  v="$(apt-cache "${APT[@]}" showsrc "$2" | awk '/^Version:/ { print $2 }' | sort -V -r | head -n1)"
  { echo "$v"; declare -f "build_$1"; cat "$here/cmake/mingw-w64-x86_64.cmake"; } | sha256sum | cut -c1-16
}
timed() {  # step name, source package; adds the time to times.txt
  local name="$1" t0=$SECONDS stampfile
  stampfile="$cache/stamps/$name-$(step_key "$1" "$2")"
  stamps_done+=("$stampfile")
  [[ -f "$stampfile" ]] && return 0
  log "building $name"
  mkdir -p "$cache/stamps" "$cache/logs"
  ( "build_$name" ) > "$cache/logs/$name.log" 2>&1 || {
    echo "building $name failed: see $cache/logs/$name.log" >&2; tail -n 30 "$cache/logs/$name.log" >&2; exit 1; }
  echo "$(date -u +%F) $name $((SECONDS - t0)) s" >> "$cache/times.txt"
  rm -f "$cache/stamps/$name-"*
  touch "$stampfile"
}
builddir() { rm -rf "$cache/build/$1" && mkdir -p "$cache/build/$1" && cd "$cache/build/$1"; }

build_zlib() {
  local d; d="$(fetch zlib)"
  builddir zlib
  # Debian's source has no win32 folder (the DLL's resource file), so zlib is
  # linked statically into the libraries that use it.
  cmake "$d" "${cmake_common[@]}" && cmake --build . -j"$jobs" --target zlibstatic
  install -D -m644 libzlibstatic.a "$prefix/lib/libz.a"
  install -D -m644 zconf.h "$prefix/include/zconf.h"
  install -D -m644 "$d/zlib.h" "$prefix/include/zlib.h"
}
build_jpeg() {
  local d; d="$(fetch libjpeg-turbo)"
  builddir jpeg
  cmake "$d" "${cmake_common[@]}" -DENABLE_SHARED=ON -DENABLE_STATIC=OFF -DWITH_TURBOJPEG=OFF \
    -DCMAKE_ASM_NASM_COMPILER=nasm && cmake --build . -j"$jobs" && cmake --install .
}
build_png() {
  local d; d="$(fetch libpng1.6)"
  builddir png
  cmake "$d" "${cmake_common[@]}" -DPNG_SHARED=ON -DPNG_STATIC=OFF -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
    -DZLIB_ROOT="$prefix" && cmake --build . -j"$jobs" && cmake --install .
}
build_qtbase() {
  local d; d="$(fetch qtbase-opensource-src)"
  # Only what the programs use: widgets, network (loopback, no TLS), the
  # Windows platform plugin. Debian's source lacks the Wintab headers, so
  # tablet events are off (the programs take no pen input). JPEG (the
  # screenshots the studio shows) through the libjpeg-turbo built above, the
  # one OpenCV uses, so one copy of it is shipped; its folders are given to
  # that library's check only, so Qt's own zlib and libpng headers are the
  # ones Qt sees.
  local flags=(-xplatform win32-g++ -device-option CROSS_COMPILE=$host-
    -prefix "$prefix/qt" -opensource -confirm-license -release -shared -strip
    -nomake examples -nomake tests -no-compile-examples
    -no-opengl -no-direct2d -no-dbus -no-icu -no-openssl -no-feature-tabletevent -no-feature-sql
    -no-feature-testlib -no-feature-concurrent -no-feature-xml
    -qt-zlib -qt-libpng -system-libjpeg -qt-pcre -qt-freetype -qt-harfbuzz -no-fontconfig
    -no-sql-sqlite -no-sql-odbc -no-sql-psql -no-sql-mysql -no-pch
    LIBJPEG_INCDIR="$prefix/include" LIBJPEG_LIBDIR="$prefix/lib")
  # The longest build by far: a build stopped half way (a session ended, the
  # machine was needed) goes on where it stopped when it was configured from
  # the same source with the same options.
  local configured="$d ${flags[*]}"
  mkdir -p "$cache/build/qtbase" && cd "$cache/build/qtbase"
  if [[ "$(cat .zeku-configured 2>/dev/null)" != "$configured" ]]; then
    find . -mindepth 1 -delete
    "$d/configure" "${flags[@]}" && echo "$configured" > .zeku-configured
  fi
  # A compiler stopped mid-file leaves an empty object file that make takes
  # for done (seen after a stopped session: Qt5Network did not link).
  find . -name '*.o' -size 0 -delete
  make -j"$jobs" && make install
}
build_opencv() {
  local d; d="$(fetch opencv)"
  builddir opencv
  # core, imgproc and imgcodecs with JPEG and PNG from the libraries above
  # (Debian's source has no bundled third-party folder).
  cmake "$d" "${cmake_common[@]}" -DBUILD_LIST=core,imgproc,imgcodecs -DBUILD_SHARED_LIBS=ON \
    -DBUILD_TESTS=OFF -DBUILD_PERF_TESTS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_opencv_apps=OFF -DBUILD_DOCS=OFF \
    -DBUILD_ZLIB=OFF -DBUILD_JPEG=OFF -DBUILD_PNG=OFF -DBUILD_TIFF=OFF -DBUILD_WEBP=OFF -DBUILD_OPENJPEG=OFF \
    -DBUILD_JASPER=OFF -DBUILD_OPENEXR=OFF -DBUILD_PROTOBUF=OFF -DBUILD_ITT=OFF -DBUILD_IPP_IW=OFF \
    -DWITH_JPEG=ON -DWITH_PNG=ON -DWITH_TIFF=OFF -DWITH_WEBP=OFF -DWITH_OPENJPEG=OFF -DWITH_JASPER=OFF \
    -DWITH_OPENEXR=OFF -DWITH_IMGCODEC_HDR=OFF -DWITH_IMGCODEC_SUNRASTER=OFF -DWITH_IMGCODEC_PXM=OFF \
    -DWITH_IMGCODEC_PFM=OFF -DWITH_IPP=OFF -DWITH_ITT=OFF -DWITH_LAPACK=OFF -DWITH_EIGEN=OFF \
    -DWITH_OPENCL=OFF -DWITH_DSHOW=OFF -DWITH_MSMF=OFF -DWITH_FFMPEG=OFF -DWITH_GSTREAMER=OFF \
    -DWITH_VTK=OFF -DWITH_QT=OFF -DWITH_GTK=OFF -DWITH_WIN32UI=OFF -DWITH_PROTOBUF=OFF -DWITH_ADE=OFF \
    -DWITH_QUIRC=OFF -DWITH_1394=OFF -DWITH_OPENVX=OFF -DWITH_CAROTENE=OFF -DWITH_OBSENSOR=OFF \
    -DOPENCV_GENERATE_PKGCONFIG=OFF -DOPENCV_SKIP_PYTHON_LOADER=ON -DBUILD_JAVA=OFF -DBUILD_opencv_python3=OFF \
    -DZLIB_ROOT="$prefix" -DJPEG_INCLUDE_DIR="$prefix/include" -DJPEG_LIBRARY="$prefix/lib/libjpeg.dll.a" \
    -DPNG_PNG_INCLUDE_DIR="$prefix/include" -DPNG_LIBRARY="$prefix/lib/libpng16.dll.a" \
    -DOPENCV_ENABLE_NONFREE=OFF -DCPU_BASELINE=SSE3 -DCPU_DISPATCH=SSE4_1,SSE4_2,AVX,AVX2
  cmake --build . -j"$jobs" && cmake --install .
}
build_simdjson() {
  local d; d="$(fetch simdjson)"
  builddir simdjson
  cmake "$d" "${cmake_common[@]}" -DBUILD_SHARED_LIBS=OFF -DSIMDJSON_DEVELOPER_MODE=OFF \
    -DSIMDJSON_ENABLE_THREADS=OFF && cmake --build . -j"$jobs" && cmake --install .
}
build_json() {
  local d; d="$(fetch nlohmann-json3)"
  builddir json
  cmake "$d" "${cmake_common[@]}" -DJSON_BuildTests=OFF -DJSON_Install=ON && cmake --install .
}

build_gtest() {
  local d; d="$(fetch googletest)"
  builddir gtest
  cmake "$d" "${cmake_common[@]}" -DBUILD_SHARED_LIBS=OFF -Dgtest_disable_pthreads=OFF && cmake --build . -j"$jobs" && cmake --install .
}

# Each step and its Debian source package, in build order (the licence
# notices below find a DLL's source through the step that installed it).
steps=(zlib:zlib jpeg:libjpeg-turbo png:libpng1.6 json:nlohmann-json3 simdjson:simdjson gtest:googletest
       opencv:opencv qtbase:qtbase-opensource-src)
declare -A step_source=()
stamps_done=()
for s in "${steps[@]}"; do
  step_source[${s%%:*}]="${s#*:}"
  timed "${s%%:*}" "${s#*:}"
done
# The stamps of a complete cache, for scripts/test.sh to see that the
# libraries are there without building anything.
printf '%s\n' "${stamps_done[@]}" > "$cache/ready"
log "dependencies ready in $prefix"
((only_deps)) && exit 0

# --- the programs -------------------------------------------------------------
version="$(sed -n 's/^project(zekuToolSV VERSION \([0-9.]*\).*/\1/p' "$here/CMakeLists.txt")"
out="$here/build-windows"
build="$out/build"
export CCACHE_BASEDIR="$here" CCACHE_NOHASHDIR=1
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
log "building the programs"
t0=$SECONDS
cmake -S "$here" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$here/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH="$prefix;$prefix/qt" "${launcher[@]}" \
  -DJPEG_INCLUDE_DIR="$prefix/include" -DJPEG_LIBRARY="$prefix/lib/libjpeg.dll.a" \
  -DZEKU_BUILD_TESTS=ON -DZEKU_BUILD_BENCH=OFF >/dev/null
# The programs shipped are those that CMake installs (its target
# zeku-shipped builds them all), so that the zip, the installer and the
# Debian package hold the same list; the test programs run under Wine.
cmake --build "$build" -j"$jobs" --target zeku-shipped --target unitTests --target integrationTests
log "programs built in $((SECONDS - t0)) s"
# The test programs and the programs they start run from the build folder
# under Wine: their qt.conf points at the cross-built Qt (Wine's Z: is /),
# for the platform plugins.
# Qt's Japanese texts beside them too, as in the installed folder.
for d in "$build" "$build/tests"; do
  printf '[Paths]\nPrefix = Z:%s\n' "$prefix/qt" > "$d/qt.conf"
  mkdir -p "$d/translations"
  cp /usr/share/qt5/translations/qtbase_ja.qm /usr/share/qt5/translations/qt_ja.qm "$d/translations/" 2>/dev/null || true
done

# The folder that the zip holds and the installer installs: the programs and
# the DLLs they load in bin/, the working-folder template in share/ (where
# the launcher looks for it, as on Linux).
name="zekuToolSV-$version-win64"
stage="$out/$name"
rm -rf "$stage" && mkdir -p "$stage/bin"
DESTDIR="$out/install" cmake --install "$build" --prefix / >/dev/null
cp -r "$out/install/bin/." "$stage/bin/"
cp -r "$out/install/share" "$stage/share"
rm -rf "$out/install"

# The DLLs: every import of the programs and of the Qt plugins that is found
# in the cross-built libraries or the MinGW runtime, followed through the
# DLLs themselves; the system's own (KERNEL32, USER32, ...) stay out.
dll_dirs=("$prefix/bin" "$prefix/qt/bin" "$(dirname "$($host-g++ -print-libgcc-file-name)")"
          "/usr/$host/lib" "/usr/lib/gcc/$host/$($host-g++ -dumpversion)")
find_dll() {
  local d
  for d in "${dll_dirs[@]}"; do
    [[ -f "$d/$1" ]] && { echo "$d/$1"; return 0; }
  done
  return 1
}
# The plugins: the Windows platform, its style, and JPEG for the pictures
# the studio shows (thumbnails, the match history's pictures).
mkdir -p "$stage/bin/platforms" "$stage/bin/styles" "$stage/bin/imageformats" "$stage/bin/translations"
cp "$prefix/qt/plugins/platforms/qwindows.dll" "$stage/bin/platforms/"
cp "$prefix/qt/plugins/styles/qwindowsvistastyle.dll" "$stage/bin/styles/"
cp "$prefix/qt/plugins/imageformats/qjpeg.dll" "$stage/bin/imageformats/"
queue=("$stage"/bin/*.exe "$stage"/bin/platforms/*.dll "$stage"/bin/styles/*.dll "$stage"/bin/imageformats/*.dll)
while ((${#queue[@]})); do
  f="${queue[0]}"; queue=("${queue[@]:1}")
  for dll in $($host-objdump -p "$f" | sed -n 's/^\s*DLL Name: //p'); do
    [[ -f "$stage/bin/$dll" ]] && continue
    if path="$(find_dll "$dll")"; then
      cp "$path" "$stage/bin/$dll"
      queue+=("$stage/bin/$dll")
    fi
  done
done
# The licence notices of everything shipped, in licenses/: each DLL's is
# found from where the DLL came from (the Qt build, the step whose install
# manifest lists it, or the Debian package of a MinGW runtime DLL); the
# libraries linked statically are added by name. A DLL whose notice cannot be
# found stops the build.
. "$here/scripts/lib/notices.sh"
declare -A shipped=()
add_shipped() { shipped[$1]="${shipped[$1]:+${shipped[$1]}, }$2"; }
while read -r rel; do
  base="$(basename "$rel")"
  if [[ -n "$(find "$prefix/qt" -name "$base" -print -quit)" ]]; then
    add_shipped "src:qtbase-opensource-src" "$rel"
  elif manifest="$(grep -l "/$base\$" "$cache"/build/*/install_manifest.txt 2>/dev/null | head -n1)" && [[ -n "$manifest" ]]; then
    add_shipped "src:${step_source[$(basename "$(dirname "$manifest")")]}" "$rel"
  elif path="$(find_dll "$base")" && pkg="$(notices_package_of "$path")" && [[ -n "$pkg" ]]; then
    add_shipped "pkg:$pkg" "$rel"
  else
    echo "build-windows: no licence notice found for the shipped $rel" >&2
    exit 1
  fi
done < <(cd "$stage" && find bin -name '*.dll' | sort)
# Linked into the programs and DLLs, not shipped as files of their own: zlib
# (libpng, OpenCV), simdjson and nlohmann-json (the programs), and MinGW's C
# runtime start-up code (every program).
add_shipped "src:zlib" "libpng16.dll, opencv_imgcodecs (static)"
add_shipped "src:simdjson" "bin/*.exe (static)"
add_shipped "src:nlohmann-json3" "bin/*.exe (headers)"
add_shipped "pkg:$(notices_package_of "/usr/$host/lib/libmingw32.a")" "bin/*.exe (C runtime start-up, static)"
notices_begin "$stage/licenses" windows
for origin in $(printf '%s\n' "${!shipped[@]}" | sort); do
  if [[ "$origin" == src:* ]]; then
    notices_from_source "${origin#src:}" "$(fetch "${origin#src:}")" "${shipped[$origin]}"
  else
    notices_from_package "${origin#pkg:}" "${shipped[$origin]}"
  fi
done
notices_end windows
log "licence notices of $(ls "$stage/licenses" | grep -vc README) libraries in licenses/"

# Qt's own texts in Japanese (dialog buttons, --help headings), loaded from
# the translations folder beside the programs.
for qm in qt_ja.qm qtbase_ja.qm; do
  [[ -f "/usr/share/qt5/translations/$qm" ]] && cp "/usr/share/qt5/translations/$qm" "$stage/bin/translations/"
done
printf '[Paths]\nPrefix = .\nPlugins = .\nTranslations = translations\n' > "$stage/bin/qt.conf"
$host-strip --strip-unneeded "$stage"/bin/*.exe "$stage"/bin/*.dll 2>/dev/null || true
cp "$here/packaging/windows/README-ja.txt" "$stage/README.txt"
cp "$here/packaging/icons/zekuToolSV.ico" "$stage/bin/"
# The notes a Windows user opens in Notepad (the folder's README.txt, those
# of the working-folder template that the launcher copies into the user's
# folder): UTF-8 with a byte-order mark and CR LF line ends, as Windows'
# own text files are.
while IFS= read -r -d '' f; do
  sed -i '1s/^\xef\xbb\xbf//; s/\r*$/\r/; 1s/^/\xef\xbb\xbf/' "$f"
done < <(find "$stage" -path "$stage/licenses" -prune -o -type f -name 'README*.txt' -print0)

log "packing"
rm -f "$out/$name.zip"
(cd "$out" && zip -qr9 "$name.zip" "$name")
makensis -V2 -INPUTCHARSET UTF8 -DVERSION="$version" -DSTAGE="$stage" -DOUTFILE="$out/zekuToolSV-$version-setup.exe" \
  "$here/packaging/windows/installer.nsi"
log "done: $(du -h "$out/$name.zip" | cut -f1) $out/$name.zip, $(du -h "$out/zekuToolSV-$version-setup.exe" | cut -f1) $out/zekuToolSV-$version-setup.exe"

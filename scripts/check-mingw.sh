#!/usr/bin/env bash
# Compiles the parts of the tool that need no Qt with the MinGW-w64 cross
# compiler (Debian package g++-mingw-w64-x86-64-posix), as a check that they
# build for Windows, and links and describes a small program from the parts
# that need only the C++ library. The library headers (nlohmann-json,
# simdjson, OpenCV, OpenSSL) are Debian's; nothing is linked against them,
# since Debian ships no Windows builds of those libraries.
# See docs/windows.md.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
cxx="${MINGW_CXX:-x86_64-w64-mingw32-g++-posix}"
command -v "$cxx" >/dev/null || { echo "$cxx not found: apt-get install g++-mingw-w64-x86-64-posix" >&2; exit 1; }
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT

# Only the libraries' own headers: the rest of /usr/include is Linux's.
inc="$out/include"
mkdir -p "$inc/openssl"
ln -s /usr/include/nlohmann "$inc/nlohmann"
ln -s /usr/include/simdjson.h "$inc/simdjson.h"
ln -s /usr/include/opencv4/opencv2 "$inc/opencv2"
for h in /usr/include/openssl/*.h /usr/include/x86_64-linux-gnu/openssl/*.h; do ln -sf "$h" "$inc/openssl/"; done

flags=(-std=c++17 -O1 -Wall -Wextra -I "$here/src" -isystem "$inc")
ok=() failed=()
for f in "$here"/src/{other,logic,obsws}/*.cpp; do
  if grep -q '#include <Q' "$f" "${f%.cpp}.h" 2>/dev/null; then continue; fi
  name="${f#"$here"/}"
  if "$cxx" "${flags[@]}" -c "$f" -o "$out/$(basename "$f").o" 2>"$out/err.txt"; then
    ok+=("$name")
  else
    failed+=("$name"); sed -n 1,6p "$out/err.txt" | sed 's/^/    /'
  fi
done
echo "compiled for Windows (x86_64, MinGW-w64): ${ok[*]}"
[[ ${#failed[@]} -eq 0 ]] || echo "did not compile: ${failed[*]}"

# A program from the parts that need only the C++ library.
cat > "$out/main.cpp" <<'CPP'
#include <cstdio>
#include "logic/MatchTime.h"
int main() { std::puts("built with MinGW-w64"); return 0; }
CPP
if "$cxx" "${flags[@]}" -static "$out/main.cpp" "$here/src/logic/MatchTime.cpp" "$here/src/logic/PickDecision.cpp" \
     "$here/src/logic/ScreenStep.cpp" "$here/src/other/Situation.cpp" -o "$out/check.exe" 2>"$out/err.txt"; then
  echo "linked: $(file -b "$out/check.exe" | cut -d, -f1-2)"
else
  echo "linking failed:"; sed -n 1,10p "$out/err.txt"
fi
[[ ${#failed[@]} -eq 0 ]]

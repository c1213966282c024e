#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Cross-builds Tactiko for 64-bit Windows with MinGW-w64, runs the tests under Wine and writes
# build-windows/tactiko-<version>-win64.zip (the program with the DLLs it needs beside it).
#
#   scripts/build-windows.sh [STEP...]     steps: deps qt native project test zip smoke; default all
#
# Qt for Windows is built once from Debian's qtbase source (about 25 minutes on two cores) and kept
# under ${XDG_CACHE_HOME:-$HOME/.cache}/tactiko, keyed on the Qt version, its configure options and
# the compiler's version; later runs find it there. Environment: TACTIKO_WIN_BUILD_DIR (default
# build-windows), TACTIKO_WIN_QT (a ready Qt for MinGW, skips the Qt step), TACTIKO_JOBS.
set -euo pipefail
cd "$(dirname "$0")/.."
src=$PWD
out=${TACTIKO_WIN_BUILD_DIR:-build-windows}
mkdir -p "$out"
out=$(cd "$out" && pwd)
cache=${XDG_CACHE_HOME:-$HOME/.cache}/tactiko
jobs=${TACTIKO_JOBS:-$(nproc)}
triple=x86_64-w64-mingw32
wine64=/usr/lib/wine/wine64      # Debian 12 puts no wine64 on the PATH
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"

say() { printf '== %s: %s\n' "$(date -u +%H:%M:%S)" "$*"; }

# --- deps: the cross compilers, Wine, and what the native tools and the smoke run need ----------
step_deps() {
  bash scripts/deps.sh
  local packages=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-x86-64-dev
                  binutils-mingw-w64-x86-64 libz-mingw-w64-dev wine64 wine x11-apps x11-utils
                  imagemagick xvfb xauth xz-utils unzip) missing=() p
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    say "installing ${missing[*]}"
    $SUDO apt-get update
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
  fi
}

# --- qt: Qt for MinGW from Debian's own qtbase source, cached ------------------------------------
# The host tools (moc, rcc, uic) are those of Debian's qt6-base-dev, so the target Qt must be the
# same version; the source package gives exactly that.
qt_version() { dpkg-query -W -f='${Version}' qt6-base-dev | sed 's/+.*//; s/-.*//'; }
qt_options=(
  -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
  -DQT_QMAKE_TARGET_MKSPEC=win32-g++
  -DQT_BUILD_TESTS=OFF -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_BENCHMARKS=OFF
  -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_dbus=OFF
  -DFEATURE_opengl=OFF -DINPUT_opengl=no -DFEATURE_vulkan=OFF
  -DFEATURE_printsupport=OFF -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF
  -DFEATURE_direct2d=OFF -DFEATURE_tabletevent=OFF  # the +dfsg source lacks the tablet sources
  -DFEATURE_pkg_config=OFF -DFEATURE_system_zlib=OFF
  -DFEATURE_testlib=ON -DFEATURE_gui=ON -DFEATURE_widgets=ON
)
# Without direct2d, qwindows.dll must not reach for the DirectWrite 3 font engine's Direct2D half.
qt_patch() {
  local f=$1/src/plugins/platforms/windows/qwindowsintegration.cpp
  sed -i 's/^#if QT_CONFIG(directwrite3)$/#if QT_CONFIG(directwrite3) \&\& QT_CONFIG(direct2d)/' "$f"
  grep -q '^#if QT_CONFIG(directwrite3) && QT_CONFIG(direct2d)$' "$f"
}
qt_key() {
  # The licence line of the toolchain file builds no different Qt: it stays out of the key.
  { qt_version; printf '%s\n' "${qt_options[@]}"; declare -f qt_patch
    grep -v 'SPDX-License-Identifier' cmake/mingw-w64-x86_64.cmake; $triple-g++-posix --version | head -1; } |
    sha256sum | cut -c1-12
}
qt_prefix() {
  if [ -n "${TACTIKO_WIN_QT:-}" ]; then echo "$TACTIKO_WIN_QT"; return; fi
  echo "$cache/qt-$(qt_version)-mingw-$(qt_key)"
}

step_qt() {
  local prefix; prefix=$(qt_prefix)
  if [ -f "$prefix/.complete" ]; then say "Qt for Windows found in $prefix"; return; fi
  [ -n "${TACTIKO_WIN_QT:-}" ] && { echo "TACTIKO_WIN_QT=$prefix holds no finished Qt" >&2; exit 1; }
  local version; version=$(qt_version)
  local work=$cache/qt-work tarball
  mkdir -p "$work"
  tarball=$(ls "$work"/qt6-base_"$version"*.orig.tar.xz 2>/dev/null | head -1 || true)
  if [ -z "$tarball" ]; then
    # Source packages for the Debian entries the machine already has.
    local sources=/etc/apt/sources.list.d/debian.sources
    if [ -f "$sources" ] && grep -q '^Types: deb$' "$sources"; then
      say "enabling Debian source packages in $sources"
      $SUDO sed -i 's/^Types: deb$/Types: deb deb-src/' "$sources"
      $SUDO apt-get update
    fi
    say "fetching the qt6-base source"
    (cd "$work" && { apt-get source --download-only qt6-base="$(dpkg-query -W -f='${Version}' qt6-base-dev)" ||
                      apt-get source --download-only qt6-base; })
    tarball=$(ls "$work"/qt6-base_"$version"*.orig.tar.xz | head -1)
  fi
  local key; key=$(qt_key)
  local srcdir=$work/src-$key builddir=$work/build-$key
  if [ ! -f "$srcdir/.patched" ]; then
    rm -rf "$srcdir"; mkdir -p "$srcdir"
    say "unpacking $(basename "$tarball")"
    tar -xf "$tarball" -C "$srcdir" --strip-components=1
    qt_patch "$srcdir"
    touch "$srcdir/.patched"
  fi
  # The toolchain file lives beside the installed Qt: Qt's own toolchain file loads it by path.
  rm -rf "$prefix"; mkdir -p "$prefix"
  cp cmake/mingw-w64-x86_64.cmake "$prefix/mingw-w64-x86_64.cmake"
  say "configuring Qt $version for Windows (key $key)"
  cmake -S "$srcdir" -B "$builddir" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$prefix/mingw-w64-x86_64.cmake" \
    -DCMAKE_INSTALL_PREFIX="$prefix" "${qt_options[@]}" >"$work/configure-$key.log" 2>&1 ||
    { tail -50 "$work/configure-$key.log"; exit 1; }
  say "building Qt (log: $work/build-$key.log)"
  local t0=$SECONDS
  nice -n 10 cmake --build "$builddir" --parallel "$jobs" >"$work/build-$key.log" 2>&1 ||
    { tail -50 "$work/build-$key.log"; exit 1; }
  cmake --install "$builddir" >"$work/install-$key.log" 2>&1 ||
    { tail -50 "$work/install-$key.log"; exit 1; }
  touch "$prefix/.complete"
  say "Qt built in $(( (SECONDS - t0) / 60 )) min; removing its build folder"
  rm -rf "$builddir" "$srcdir"
}


# --- licences: the texts of what the zip ships besides Tactiko itself ------------------------------
# Qt and the libraries it bundles (from the Qt source), the MinGW-w64 runtime and zlib (from the
# Debian packages that provide them).
qt_tarball() { ls "$cache"/qt-work/qt6-base_"$(qt_version)"*.orig.tar.xz 2>/dev/null | head -1; }
step_licences() {
  local dir=$out/licences prefix; prefix=$(qt_prefix)
  if [ ! -f "$prefix/licences/.complete" ]; then
    local tarball; tarball=$(qt_tarball)
    [ -n "$tarball" ] || { echo "the Qt source is needed for its licence texts: run the qt step" >&2; exit 1; }
    local tmp; tmp=$(mktemp -d)
    tar -xf "$tarball" -C "$tmp" --strip-components=1 --wildcards '*/LICENSES/*' \
      '*/src/3rdparty/*LICENSE*' '*/src/3rdparty/*LICENCE*' '*/src/3rdparty/*COPYING*' \
      '*/src/3rdparty/*/qt_attribution.json'
    rm -rf "$prefix/licences"; mkdir -p "$prefix/licences/3rdparty"
    cp "$tmp"/LICENSES/{LGPL-3.0-only,GPL-3.0-only,GPL-2.0-only,Qt-GPL-exception-1.0}.txt "$prefix/licences/"
    # The bundled libraries that a Windows build of QtCore, QtGui and QtWidgets contains.
    local lib
    for lib in double-conversion easing freetype harfbuzz-ng icc libjpeg libpng md4c pcre2 pixman \
               sha3 blake2 rfc6234 tinycbor zlib; do
      [ -d "$tmp/src/3rdparty/$lib" ] && cp -r "$tmp/src/3rdparty/$lib" "$prefix/licences/3rdparty/"
    done
    rm -rf "$tmp"
    touch "$prefix/licences/.complete"
  fi
  rm -rf "$dir"; mkdir -p "$dir/qt"
  cp -r "$prefix/licences/." "$dir/qt/"; rm -f "$dir/qt/.complete"
  cp /usr/share/doc/gcc-mingw-w64-base/copyright "$dir/gcc-runtime.txt"
  cp /usr/share/doc/mingw-w64-common/copyright "$dir/mingw-w64-runtime.txt"
  cp /usr/share/doc/libz-mingw-w64-dev/copyright "$dir/zlib.txt"
  cp /usr/share/common-licenses/GPL-3 "$dir/GPL-3.txt"
}

# --- native: the build-time generator (demo archive, icons) runs on the build machine -------------
launcher=()
if command -v ccache >/dev/null; then
  export CCACHE_BASEDIR=$src CCACHE_NOHASHDIR=1   # shared with checkouts at other paths
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
step_native() {
  say "building the native generator"
  cmake -S . -B "$out/native" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
    -DTACTIKO_BUILD_BENCHMARKS=OFF "${launcher[@]}" >/dev/null
  cmake --build "$out/native" --parallel "$jobs" --target tactiko_demogen
}

# --- wine: a prefix of the build's own, and the wrapper CMake and CTest run programs with ---------
winpath() { printf 'Z:%s' "$1" | tr / '\\'; }
step_wine() {
  local prefix; prefix=$(qt_prefix)
  local runtime; runtime=$(dirname "$($triple-g++-posix -print-file-name=libstdc++-6.dll)")
  local pthread; pthread=$(dirname "$($triple-g++-posix -print-file-name=libwinpthread-1.dll)")
  cat >"$out/wine-run.sh" <<WRAPPER
#!/bin/sh
# Runs a program of the Windows build under Wine, with Qt's and the MinGW runtime's DLLs on the
# path (written by scripts/build-windows.sh).
export WINEPREFIX='$out/wine' WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml=' WINEARCH=win64
export WINEPATH='$(winpath "$prefix/bin");$(winpath "$runtime");$(winpath "$(cd "$pthread" && pwd)")'
exec $wine64 "\$@"
WRAPPER
  chmod +x "$out/wine-run.sh"
  if [ ! -f "$out/wine/system.reg" ]; then
    say "creating the Wine prefix $out/wine"
    WINEPREFIX=$out/wine WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml=' WINEARCH=win64 \
      $wine64 wineboot --init >/dev/null 2>&1 || true
    WINEPREFIX=$out/wine /usr/lib/wine/wineserver -w
    [ -f "$out/wine/system.reg" ] || { echo "cannot create the Wine prefix $out/wine" >&2; exit 1; }
  fi
}

# --- project: the cross build, warnings as errors --------------------------------------------------
step_project() {
  step_wine
  [ -x "$out/native/src/app/tactiko_demogen" ] || step_native
  step_licences
  local prefix; prefix=$(qt_prefix)
  say "cross-building Tactiko"
  local t0=$SECONDS
  cmake -S . -B "$out/project" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTACTIKO_WERROR=ON \
    -DCMAKE_TOOLCHAIN_FILE="$prefix/lib/cmake/Qt6/qt.toolchain.cmake" -DZLIB_USE_STATIC_LIBS=ON \
    -DCMAKE_CROSSCOMPILING_EMULATOR="$out/wine-run.sh" -DTACTIKO_BUILD_BENCHMARKS=OFF \
    -DTACTIKO_HOST_DEMOGEN="$out/native/src/app/tactiko_demogen" \
    -DTACTIKO_WINDOWS_LICENCES="$out/licences" "${launcher[@]}" >/dev/null
  cmake --build "$out/project" --parallel "$jobs"
  say "project built in $((SECONDS - t0)) s"
}

# --- test: every test program under Wine ---------------------------------------------------------
# Each test program keeps its settings and data in folders of its own (Qt's test mode, see
# tests/support/windowstests.cpp), so they may run side by side as on Linux.
#
# The first Wine process of a prefix starts the prefix's services (services.exe, winedevice.exe,
# rpcss.exe, ...), which inherit its standard output and error and live as long as the Wine server.
# Started by a test, they would hold CTest's output pipe open and CTest would wait for it until the
# test's timeout. So the server is kept running and the services are started here, writing nowhere.
step_test() {
  say "running the tests under Wine"
  local t0=$SECONDS
  WINEPREFIX=$out/wine /usr/lib/wine/wineserver -p </dev/null >/dev/null 2>&1
  "$out/wine-run.sh" cmd /c exit </dev/null >/dev/null 2>&1 || true
  local rc=0
  (cd "$out/project" && ctest --output-on-failure --no-tests=error --parallel "$jobs") || rc=$?
  WINEPREFIX=$out/wine /usr/lib/wine/wineserver -k || true
  say "tests took $((SECONDS - t0)) s"
  return $rc
}

# --- zip: the program, the DLLs it needs, the README and the licences, stripped -------------------
step_zip() {
  say "packing the zip"
  rm -f "$out"/tactiko-*-win64.zip
  (cd "$out/project" && cpack -G ZIP -B "$out/cpack" >/dev/null)
  mv "$out"/cpack/tactiko-*-win64.zip "$out/"
  rm -rf "$out/cpack"
  local zip; zip=$(ls "$out"/tactiko-*-win64.zip)
  # What a player needs beside the program, and the program a GUI one with its icon.
  local listing; listing=$(unzip -Z1 "$zip")
  local f missing=()
  for f in tactiko.exe Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll platforms/qwindows.dll \
           styles/qwindowsvistastyle.dll imageformats/qico.dll libstdc++-6.dll libgcc_s_seh-1.dll \
           libwinpthread-1.dll README.md LICENSE.txt licences/qt/LGPL-3.0-only.txt licences/gcc-runtime.txt; do
    grep -q "^[^/]*/$f\$" <<<"$listing" || missing+=("$f")
  done
  [ ${#missing[@]} -eq 0 ] || { echo "the zip lacks: ${missing[*]}" >&2; exit 1; }
  local headers; headers=$($triple-objdump -p "$out/project/src/app/tactiko.exe")
  grep -q 'Subsystem.*(Windows GUI)' <<<"$headers" || { echo "tactiko.exe is no GUI program" >&2; exit 1; }
  $triple-objdump -h "$out/project/src/app/tactiko.exe" | grep -q '\.rsrc' ||
    { echo "tactiko.exe carries no resources (icon)" >&2; exit 1; }
  say "zip: $zip, $(du -k "$zip" | cut -f1) KiB"
}

# --- smoke: the unzipped program starts its editor on the demo under Xvfb; a screenshot is kept ---
step_smoke() {
  local zip; zip=$(ls "$out"/tactiko-*-win64.zip)
  local dir=$out/smoke
  rm -rf "$dir"; mkdir -p "$dir"
  (cd "$dir" && cmake -E tar xf "$zip")
  local exe; exe=$(ls "$dir"/*/tactiko.exe)
  local display=:$((90 + RANDOM % 100))
  Xvfb "$display" -screen 0 1280x900x24 -nolisten tcp >/dev/null 2>&1 &
  local xvfb=$!
  # Only the unzipped folder: no Qt or MinGW DLLs on the path, so a missing one shows here. The
  # program is killed at the end; its shell's report of that goes nowhere.
  (export DISPLAY=$display WINEPREFIX=$out/wine WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml='
   $wine64 "$exe" --demo >"$out/smoke.log" 2>&1; exit 0) 2>/dev/null &
  local app=$! found=""
  local i
  for i in $(seq 1 120); do
    if DISPLAY=$display xwininfo -root -tree 2>/dev/null | grep -q '"Total Annihilation Tactiko'; then
      found=1; break
    fi
    kill -0 $app 2>/dev/null || break
    sleep 1
  done
  [ -n "$found" ] && sleep 5 && DISPLAY=$display import -window root "$out/smoke.png"
  WINEPREFIX=$out/wine /usr/lib/wine/wineserver -k || true
  wait $app || true
  kill $xvfb 2>/dev/null || true
  wait $xvfb 2>/dev/null || true
  if [ -z "$found" ]; then
    echo "the editor's window did not appear under Wine; its output:" >&2
    cat "$out/smoke.log" >&2
    exit 1
  fi
  say "smoke run passed: $out/smoke.png"
}

steps=("$@")
[ ${#steps[@]} -eq 0 ] && steps=(deps qt native project test zip smoke)
for s in "${steps[@]}"; do
  t0=$SECONDS
  "step_$s"
  say "step $s: $((SECONDS - t0)) s"
done

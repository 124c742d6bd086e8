#!/usr/bin/env bash
# Cross-builds the Windows dependencies (SQLite, OpenSSL, libpng, libcurl, libzip) from Debian's source
# packages into a prefix outside the clone, and prints that prefix on its last line.
#   deps.sh            -> /var/cache/velmora/mingw-deps-<hash of this script>
#   VELMORA_WIN_DEPS=/path deps.sh
# A finished prefix is kept and reused; a changed recipe gets a new prefix.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
hash=$(sha256sum "$0" | cut -c1-12)
prefix=${VELMORA_WIN_DEPS:-/var/cache/velmora/mingw-deps-$hash}
host=x86_64-w64-mingw32
jobs=$(nproc)

log() { echo "deps.sh: $*" >&2; }

# Runs one build step with its output in the package's log file, shown only when it fails.
quiet() {
  local step_log=$work/$package.log
  if ! "$@" >>"$step_log" 2>&1; then
    tail -n 40 "$step_log" >&2
    log "$package failed: $*"
    return 1
  fi
}

if [ -f "$prefix/.complete" ]; then
  log "using $prefix"
  echo "$prefix"
  exit 0
fi

"$here/setup.sh" >&2

parent=$(dirname "$prefix")
mkdir -p "$parent"
exec 9>"$prefix.lock"
flock 9
# Another run may have finished it while this one waited.
if [ -f "$prefix/.complete" ]; then
  log "using $prefix"
  echo "$prefix"
  exit 0
fi

# apt-get source needs deb-src entries for the same archive as the machine's deb entries.
add_source_entries() {
  local deb822=/etc/apt/sources.list.d/debian.sources
  local target
  if [ -f "$deb822" ]; then
    target=/etc/apt/sources.list.d/velmora-src.sources
    sed -n '/^Types:/!p; /^Types:/s/.*/Types: deb-src/p' "$deb822" >"$target.new"
  else
    target=/etc/apt/sources.list.d/velmora-src.list
    grep -h '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' >"$target.new"
  fi
  if cmp -s "$target.new" "$target"; then
    rm -f "$target.new"
  else
    mv "$target.new" "$target"
  fi
  if ! apt-cache showsrc sqlite3 2>/dev/null | grep -q '^Package: sqlite3'; then
    apt-get update -qq >&2
  fi
}

# Fetches and unpacks a source package into $work/src/<package> and prints the unpacked folder.
# The preferred version goes first, then the others the source index lists, newest first: a
# mirror may list a version whose files it does not serve.
fetch_source() {
  local package=$1 preferred=${2:-} version versions
  versions=$( { [ -n "$preferred" ] && echo "$preferred";
                apt-cache showsrc "$package" | sed -n 's/^Version: //p' | sort -rV; } | awk '!seen[$0]++')
  mkdir -p "$work/src/$package"
  for version in $versions; do
    if (cd "$work/src/$package" && apt-get source -qq "$package=$version" >/dev/null 2>&1); then
      log "$package $version"
      find "$work/src/$package" -maxdepth 1 -mindepth 1 -type d -name "$package-*" | head -n1
      return 0
    fi
    log "$package $version could not be fetched"
    rm -rf "${work:?}/src/$package"/*
  done
  return 1
}

if [ "$(id -u)" -ne 0 ]; then
  log "must run as root (it adds an apt source entry)"
  exit 1
fi
add_source_entries

work=$(mktemp -d "$parent/.mingw-deps-build.XXXXXX")
# A failed build's folder is kept when VELMORA_DEPS_KEEP=1, for its config.log files.
# Background steps finish before their folder goes.
trap 'status=$?; wait
      if [ $status -ne 0 ] && [ "${VELMORA_DEPS_KEEP:-}" = 1 ]; then log "kept $work"; else rm -rf "$work"; fi' EXIT
stage=$work/stage          # install root; files land in $stage$prefix
out=$stage$prefix
mkdir -p "$out/include" "$out/lib" "$work/src"

export CC=$host-gcc-posix CXX=$host-g++-posix AR=$host-ar RANLIB=$host-ranlib
# Only Windows .pc files: the staged prefix's and the zlib of libz-mingw-w64-dev.
export PKG_CONFIG_LIBDIR=$out/lib/pkgconfig:/usr/$host/lib/pkgconfig PKG_CONFIG_PATH=
cflags="-O2"

# SQLite: the amalgamation is generated on the host, then compiled for Windows.
build_sqlite() {
  local package=sqlite3
  cd "$sqlite_dir" && mkdir host && cd host
  quiet env CC=gcc AR=ar RANLIB=ranlib ../configure --disable-tcl
  quiet make -j"$jobs" sqlite3.c
  quiet $CC $cflags -DSQLITE_THREADSAFE=1 -DSQLITE_OMIT_LOAD_EXTENSION -c sqlite3.c -o sqlite3.o
  quiet $AR rcs "$out/lib/libsqlite3.a" sqlite3.o
  cp sqlite3.h sqlite3ext.h "$out/include/"
}

# OpenSSL 3.0: libcrypto and libssl only.
build_openssl() {
  local package=openssl
  cd "$openssl_dir"
  # Configure puts the cross prefix before CC, AR and RANLIB itself.
  unset AR RANLIB
  quiet env CC=gcc-posix ./Configure mingw64 no-shared no-tests no-module \
    --cross-compile-prefix=$host- --prefix="$prefix" --libdir=lib --openssldir="$prefix/ssl"
  quiet make -j"$jobs" build_libs
  quiet make install_dev DESTDIR="$stage"
}

# libpng, static, over the zlib of libz-mingw-w64-dev.
build_libpng() {
  local package=libpng1.6
  cd "$libpng_dir"
  quiet ./configure --host=$host --prefix="$prefix" --disable-shared --enable-static \
    --disable-dependency-tracking CFLAGS="$cflags"
  quiet make -j"$jobs" install DESTDIR="$stage"
}

# libcurl over that OpenSSL: HTTP(S) only, gzip through zlib, nothing else optional.
build_curl() {
  local package=curl
  cd "$curl_dir"
  quiet ./configure --host=$host --prefix="$prefix" --disable-shared --enable-static \
    --disable-dependency-tracking --with-openssl="$out" --with-zlib \
    --without-brotli --without-zstd --without-libidn2 --without-libpsl --without-nghttp2 \
    --without-libssh2 --without-librtmp --without-libgsasl --disable-ldap --disable-ldaps \
    --disable-rtsp --disable-dict --disable-telnet --disable-tftp --disable-pop3 --disable-imap \
    --disable-smtp --disable-gopher --disable-mqtt --disable-smb --disable-ftp --disable-file \
    --disable-manual --disable-ntlm --disable-ntlm-wb --disable-kerberos-auth \
    --with-ca-bundle=no --with-ca-path=no CFLAGS="$cflags" \
    CPPFLAGS="-I$out/include" LDFLAGS="-L$out/lib" LIBS="-lws2_32 -lcrypt32 -lbcrypt"
  quiet make -j"$jobs" -C lib
  quiet make -C lib install DESTDIR="$stage"
  quiet make -C include install DESTDIR="$stage"
  quiet make install-pkgconfigDATA install-binSCRIPTS DESTDIR="$stage"
}

# libzip, static, reading and writing plain and deflated archives over the zlib of
# libz-mingw-w64-dev; no encryption, no other compressors, no tools.
build_libzip() {
  local package=libzip
  cd "$libzip_dir" && mkdir cross && cd cross
  quiet cmake .. -G "Unix Makefiles" -DCMAKE_SYSTEM_NAME=Windows -DCMAKE_C_COMPILER=$CC \
    -DCMAKE_RC_COMPILER=$host-windres -DCMAKE_FIND_ROOT_PATH="/usr/$host" \
    -DCMAKE_FIND_ROOT_PATH_MODE_PROGRAM=NEVER -DCMAKE_FIND_ROOT_PATH_MODE_LIBRARY=ONLY \
    -DCMAKE_FIND_ROOT_PATH_MODE_INCLUDE=ONLY -DCMAKE_FIND_ROOT_PATH_MODE_PACKAGE=ONLY \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF \
    -DENABLE_COMMONCRYPTO=OFF -DENABLE_GNUTLS=OFF -DENABLE_MBEDTLS=OFF -DENABLE_OPENSSL=OFF \
    -DENABLE_WINDOWS_CRYPTO=OFF -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF -DENABLE_ZSTD=OFF \
    -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF -DBUILD_OSSFUZZ=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF
  quiet make -j"$jobs"
  quiet make install DESTDIR="$stage"
}

# Each step runs in a subshell and reports its time.
timed() {
  local started=$SECONDS
  ("$@")
  log "$1 done in $((SECONDS - started)) s"
}

sqlite_dir=$(fetch_source sqlite3)
# The version of the machine's libssl-dev, when the mirror serves it.
openssl_dir=$(fetch_source openssl "$(apt-cache policy libssl-dev | sed -n 's/^ *Candidate: *//p')")
libpng_dir=$(fetch_source libpng1.6)
curl_dir=$(fetch_source curl)
libzip_dir=$(fetch_source libzip)

# SQLite and libpng spend most of their time in serial configure scripts: they run beside
# OpenSSL's parallel build; libcurl needs OpenSSL installed first.
timed build_sqlite & sqlite_job=$!
timed build_libpng & libpng_job=$!
timed build_libzip & libzip_job=$!
timed build_openssl
timed build_curl
wait "$sqlite_job"
wait "$libpng_job"
wait "$libzip_job"

# nlohmann json: header-only; the host package's headers and relocatable CMake files, so
# the cross-build never has the host's /usr/include on its include path.
cp -r /usr/include/nlohmann "$out/include/"
mkdir -p "$out/share/cmake"
cp -r /usr/share/cmake/nlohmann_json "$out/share/cmake/"

# Text files written at build time name the staging folder; make them name the prefix.
grep -rlI --null "$stage" "$out" | xargs -0 -r sed -i "s|$stage||g"
rm -rf "$out/lib"/*.la

touch "$out/.complete"
rm -rf "$prefix"
mv "$out" "$prefix"
log "built $prefix"
echo "$prefix"

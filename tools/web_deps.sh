#!/bin/sh
# Builds the third-party libraries of the web target (Bullet, SQLite) for WebAssembly from
# Debian's source packages. Nothing third-party is kept in git: the sources are fetched into
# third_party-src/ (ignored) and the built libraries go to third_party-src/web-cache/.
# Safe to run again: each step is skipped when its output is already there.
#
#   tools/web_deps.sh            fetch and build what is missing
#   GF_WEB_CACHE=DIR tools/...   put the built libraries elsewhere
set -eu

ROOT=$(cd "$(dirname "$0")/.." && pwd)
SRC="$ROOT/third_party-src"
CACHE=${GF_WEB_CACHE:-$SRC/web-cache}
JOBS=$(nproc 2>/dev/null || echo 2)

say() { echo "web_deps: $*"; }
die() { echo "web_deps: $*" >&2; exit 1; }

command -v emcc >/dev/null 2>&1 || die "emcc not found (apt-get install emscripten)"
command -v emcmake >/dev/null 2>&1 || die "emcmake not found (apt-get install emscripten)"
mkdir -p "$SRC" "$CACHE"

# ---- sources ---------------------------------------------------------------------
# Source packages need a deb-src entry; add one for the mirror the system already uses.
have_deb_src() {
    grep -rqs -E '^(Types:.*deb-src|deb-src )' /etc/apt/sources.list /etc/apt/sources.list.d/ 2>/dev/null
}
fetch() {  # fetch <source package> <unpacked dir glob>
    pkg=$1
    if ls -d "$SRC"/$2 >/dev/null 2>&1; then return 0; fi
    command -v dpkg-source >/dev/null 2>&1 || die "dpkg-source not found (apt-get install dpkg-dev)"
    if ! have_deb_src; then
        [ "$(id -u)" = 0 ] || die "no deb-src entry in /etc/apt and not root: add one for your mirror, then run again"
        uri=$(sed -n 's/^URIs:[[:space:]]*//p' /etc/apt/sources.list.d/debian.sources 2>/dev/null | head -n1)
        [ -n "$uri" ] || uri=http://deb.debian.org/debian
        suite=$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")
        say "adding deb-src for $uri $suite"
        printf 'Types: deb-src\nURIs: %s\nSuites: %s %s-updates\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
            "$uri" "$suite" "$suite" >/etc/apt/sources.list.d/giantfall-src.sources
        apt-get update -q >/dev/null
    fi
    say "fetching the $pkg source package"
    (cd "$SRC" && apt-get source -q "$pkg" >/dev/null 2>&1) || {
        # apt-get update may be stale on a fresh machine: refresh once and retry.
        [ "$(id -u)" = 0 ] && apt-get update -q >/dev/null
        (cd "$SRC" && apt-get source -q "$pkg" >/dev/null) || die "apt-get source $pkg failed"
    }
}
if [ -f "$CACHE/lib/libBulletDynamics.a" ] && [ -f "$CACHE/lib/libsqlite3.a" ]; then
    say "ready in $CACHE"
    exit 0
fi
fetch bullet 'bullet-3*'
fetch sqlite3 'sqlite3-3*'
BULLET_SRC=$(ls -d "$SRC"/bullet-3* | head -n1)
SQLITE_SRC=$(ls -d "$SRC"/sqlite3-3* | head -n1)

# ---- Bullet ------------------------------------------------------------------------
# The same library set and single precision as Debian's libbullet-dev, so physics code
# sees the same types on both targets.
if [ ! -f "$CACHE/lib/libBulletDynamics.a" ]; then
    say "building Bullet for WebAssembly"
    B="$CACHE/build-bullet"
    rm -rf "$B"
    emcmake cmake -S "$BULLET_SRC" -B "$B" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$CACHE" \
        -DBUILD_SHARED_LIBS=OFF -DUSE_DOUBLE_PRECISION=OFF -DBUILD_EXTRAS=OFF \
        -DBUILD_BULLET2_DEMOS=OFF -DBUILD_OPENGL3_DEMOS=OFF -DBUILD_CPU_DEMOS=OFF \
        -DBUILD_UNIT_TESTS=OFF -DBUILD_PYBULLET=OFF -DBUILD_BULLET3=OFF \
        -DINSTALL_LIBS=ON -DBUILD_ENET=OFF -DBUILD_CLSOCKET=OFF \
        -DCMAKE_CXX_FLAGS="-ffp-contract=off" >"$CACHE/bullet-configure.log" 2>&1 ||
        die "Bullet configure failed (see $CACHE/bullet-configure.log)"
    ninja -C "$B" -j"$JOBS" BulletSoftBody BulletDynamics BulletCollision LinearMath >"$CACHE/bullet-build.log" 2>&1 ||
        die "Bullet build failed (see $CACHE/bullet-build.log)"
    mkdir -p "$CACHE/lib" "$CACHE/include/bullet"
    for l in BulletSoftBody BulletDynamics BulletCollision LinearMath; do
        cp "$(find "$B" -name "lib$l.a" | head -n1)" "$CACHE/lib/"
    done
    # Headers as Debian lays them out (/usr/include/bullet/...).
    (cd "$BULLET_SRC/src" && find . -name '*.h' -exec sh -c 'mkdir -p "$0/$(dirname "$1")" && cp "$1" "$0/$1"' "$CACHE/include/bullet" {} \;)
    rm -rf "$B"
fi

# ---- SQLite ------------------------------------------------------------------------
# The amalgamation is generated natively (it needs tclsh), then compiled with emcc.
# No threads and no other process in a page: the single connection holds its lock for its
# lifetime instead of taking it for each write (and needs no shared memory for a log index).
if [ ! -f "$CACHE/lib/libsqlite3.a" ]; then
    say "building SQLite for WebAssembly"
    command -v tclsh >/dev/null 2>&1 || die "tclsh not found (apt-get install tcl)"
    B="$CACHE/build-sqlite"
    rm -rf "$B" && mkdir -p "$B"
    (cd "$B" && "$SQLITE_SRC/configure" --disable-tcl >configure.log 2>&1 && make -j"$JOBS" sqlite3.c >make.log 2>&1) ||
        die "SQLite amalgamation failed (see $B)"
    emcc -O2 -c "$B/sqlite3.c" -o "$B/sqlite3.o" \
        -DSQLITE_THREADSAFE=0 -DSQLITE_OMIT_LOAD_EXTENSION -DSQLITE_DEFAULT_LOCKING_MODE=1 \
        -DSQLITE_DEFAULT_MEMSTATUS=0 -DSQLITE_OMIT_DEPRECATED -DSQLITE_DQS=0 ||
        die "SQLite compile failed"
    mkdir -p "$CACHE/lib" "$CACHE/include"
    emar rcs "$CACHE/lib/libsqlite3.a" "$B/sqlite3.o"
    cp "$B/sqlite3.h" "$CACHE/include/"
    rm -rf "$B"
fi

say "ready in $CACHE"

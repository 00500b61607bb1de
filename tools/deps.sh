#!/usr/bin/env bash
# Installs the Debian packages the build needs, only those that are missing.
set -euo pipefail
pkgs=(build-essential cmake ninja-build pkg-config git
      libbullet-dev libsdl2-dev libsqlite3-dev nlohmann-json3-dev libstb-dev
      libgles-dev libegl-dev libgl1-mesa-dri libgtest-dev googletest libgmock-dev libbenchmark-dev
      fonts-dejavu-core)
for arg in "$@"; do
  case "$arg" in
    --test) pkgs+=(xvfb xauth imagemagick clang-format) ;;
    # The web page's test: the toolchain, the sources' build needs, a browser and its driver.
    --web)
      pkgs+=(emscripten dpkg-dev tcl chromium)
      command -v npm >/dev/null 2>&1 || pkgs+=(npm) ;;
  esac
done
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}" >&2
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
fi

#!/usr/bin/env bash
# Installs every Debian package the build, the tools and the tests need.
# Idempotent: only what is missing is installed. Works as root or through sudo.
set -euo pipefail

PACKAGES=(
  # toolchain
  g++ cmake ninja-build pkg-config ccache make git ca-certificates
  # the linker of every program (much faster than ld.bfd on the sanitizer tree)
  lld
  clang libclang-rt-14-dev llvm
  # libraries
  liblua5.1-0-dev libjsoncpp-dev libjpeg62-turbo-dev libfreetype-dev
  zlib1g-dev liblzma-dev libstb-dev python3-dev
  libsdl2-dev libsdl2-mixer-dev libasound2-dev libvorbis-dev libgl-dev libgl1-mesa-dri libglu1-mesa-dev
  libcurl4-openssl-dev libpixman-1-dev libexpat1-dev
  # the voice talker component's codec
  libopus-dev
  # the radio and live-video player (playbin, Ogg, Vorbis, Theora, HTTP source, audio sink)
  libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  # content and fonts
  fonts-wqy-microhei imagemagick python3
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth
  # the whole-client tests move the mouse and click through real X events
  xdotool
  # the headless run finds the client window for its screenshot
  x11-utils
  # the replay player's file-open dialog
  zenity
  # NTLM proxy authentication; the proxies the tunnel tests start
  libntlm0-dev dante-server microsocks tinyproxy-bin squid
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then SUDO="sudo"; else
    echo "bootstrap: need root or sudo to install: ${missing[*]}" >&2; exit 1
  fi
fi

echo "bootstrap: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"

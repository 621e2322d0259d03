#!/usr/bin/env bash
# Installs the Debian 12 packages the client and its tests need. Safe to run again.
set -euo pipefail
SUDO=""
[ "$(id -u)" = 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive

PACKAGES=(
  # build
  build-essential cmake ninja-build ccache pkg-config clang libclang-rt-14-dev lld
  # Qt 5
  qtbase5-dev qtbase5-dev-tools qttools5-dev qttools5-dev-tools
  libqt5xmlpatterns5-dev libqt5opengl5-dev libqt5sql5-mysql libqt5svg5-dev
  # media
  libavformat-dev libavcodec-dev libavutil-dev libswscale-dev libswresample-dev ffmpeg
  # Qt image formats of still sequences (TIFF among them)
  qt5-image-formats-plugins
  libopenal-dev libopenal1
  # database client and the throwaway test server
  libmariadb-dev mariadb-server mariadb-client
  # the throwaway message broker of the tests, and pika and amqp-tools as independent peers
  rabbitmq-server python3-pika amqp-tools
  # the system's TLS roots, which a configured CA file adds to
  ca-certificates
  # tests, benchmarks and looking at windows
  libbenchmark-dev libyuv-dev python3 xvfb xauth imagemagick openssl git
  # the run command's test types into the client's sign-in dialog as a user would
  xdotool
  # the MXF benchmark sets the reader beside mediainfo
  mediainfo
  # the playback and scrub benchmarks set the player beside mpv (libmpv in the scrub's own process)
  mpv libmpv-dev
  # the site benchmark sets the stand-in beside nginx serving the same JSON
  nginx-light
  # the free fonts compiled into the widget style
  fonts-liberation
  # broadcast datagrams are unpacked with zlib directly
  zlib1g-dev
  # large PNG pictures are decoded row by row, at the size shown, through libpng
  libpng-dev
  # xmllint, the oracle of the card sidecar XML tests
  libxml2-utils
  # the yardstick of the interchange writers benchmark
  python3-lxml
  # the system keyring that keeps a remembered password
  qtkeychain-qt5-dev
  # a private session bus for the stand-in keyring and file manager of the tests
  dbus-daemon
  # Qt's own German translation: key sequences round-trip in another UI language
  qttranslations5-l10n
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  $SUDO apt-get update -qq
  # Servers are started by the tests themselves, never as system services.
  if [ ! -e /usr/sbin/policy-rc.d ]; then
    printf '#!/bin/sh\nexit 101\n' | $SUDO tee /usr/sbin/policy-rc.d >/dev/null
    $SUDO chmod +x /usr/sbin/policy-rc.d
    trap '$SUDO rm -f /usr/sbin/policy-rc.d' EXIT
  fi
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

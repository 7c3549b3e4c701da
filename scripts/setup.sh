#!/usr/bin/env bash
# Installs the Debian packages that building and testing VEXA need.
# Idempotent: apt-get runs only when a package is missing.
set -euo pipefail

packages=(
  g++ cmake ninja-build ccache pkg-config mold
  libgtest-dev libgmock-dev libbenchmark-dev
  libboost-dev libboost-system-dev libboost-filesystem-dev libboost-date-time-dev
  libssl-dev libtinyxml-dev libprotobuf-dev protobuf-compiler nlohmann-json3-dev
  clang clang-format clang-tidy
  zlib1g-dev python3 openssl
  qt6-base-dev qt6-multimedia-dev
  # the embedded browser of the news page and the contract-information windows
  qt6-webengine-dev
  # families of the Windows faces' widths: Tahoma (Wine's), Arial and kin (Liberation),
  # Verdana (DejaVu Sans), the Chinese faces (Noto CJK)
  fonts-wine fonts-liberation2 fonts-dejavu-core fonts-noto-cjk
  # the real program under a virtual display, driven by keys and clicks, with screenshots, and
  # there under the window managers openbox, twm (whose title font is in xfonts-base) and xfwm4
  # (the Xfce desktop's, started with a D-Bus session of its own)
  xvfb xdotool x11-utils imagemagick openbox twm xfonts-base xfwm4 dbus dbus-bin
  # the start-up benchmark presses keys through XTest
  libxcb-xtest0-dev
  libmosquitto-dev mosquitto
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "setup: installing ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  sudo_cmd=()
elif command -v sudo >/dev/null 2>&1; then
  sudo_cmd=(sudo)
else
  echo "setup: missing packages (${missing[*]}) and neither root nor sudo is available" >&2
  exit 1
fi

export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"

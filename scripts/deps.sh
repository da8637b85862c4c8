#!/usr/bin/env bash
# Installs the Debian 12 packages Zelvi needs to build, run and test, when
# they are missing. Uses sudo when not run as root.
set -euo pipefail

packages=(
  build-essential cmake
  qt6-base-dev qt6-base-dev-tools libx11-dev libxext-dev
  # views on Wayland subsurfaces: the client library and Qt's platform headers
  libwayland-dev qt6-base-private-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  # end-to-end tests: a real X server, input, screenshots, a session bus
  xvfb xdotool x11-utils x11-xserver-utils imagemagick openbox
  dbus dbus-x11 python3
  # reading widgets, menus and message boxes back through AT-SPI
  at-spi2-core python3-pyatspi
  # desktop integration: MIME and desktop databases, gio/gdbus clients
  shared-mime-info desktop-file-utils libglib2.0-bin
  # the installed manual page is read back with man; the package and its
  # AppStream data with Debian's and AppStream's checkers
  man-db lintian appstream
  # the Wayland end-to-end tests: a compositor and Qt's Wayland platform
  weston qt6-wayland
  # and a second compositor that stops frames to hidden windows, with its screen grabber
  sway grim
  # one cursor theme for every machine, which the tests pin
  adwaita-icon-theme
  # the fuzz targets and the build with clang: clang with libFuzzer and the
  # sanitizer run-times
  clang llvm libclang-rt-14-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null 2>&1; then
    echo "Missing Debian packages: ${missing[*]}" >&2
    echo "Run this script as root, or install them with apt-get." >&2
    exit 1
  fi
  sudo="sudo"
fi
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"

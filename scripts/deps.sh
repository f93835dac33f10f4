#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the tests and the program need,
# and the comma-decimal locale the tests run under. Does nothing when all is there.
set -euo pipefail

PACKAGES=(
  cmake ninja-build g++ pkg-config
  qtbase5-dev qtdeclarative5-dev qtquickcontrols2-5-dev libqt5serialport5-dev
  qttools5-dev qttools5-dev-tools qttranslations5-l10n
  qml-module-qtquick2 qml-module-qtquick-controls2 qml-module-qtquick-window2
  qml-module-qtquick-layouts qml-module-qt-labs-settings qml-module-qttest
  libpolyclipping-dev libboost-dev libboost-system-dev libboost-date-time-dev
  libopencv-core-dev libopencv-imgproc-dev libopencv-imgcodecs-dev libpotrace-dev
  qtkeychain-qt5-dev fonts-wqy-microhei
  fonts-dejavu-core # its Arabic glyphs show that joined letters are cut as one piece
  libqt5svg5-dev # the file-to-job benchmark compares with QtSvg's load; the program never links it
  xvfb xauth socat openssl locales
  python3 # scripts/translations.py and its check in the test suite
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update
  $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi

if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  $SUDO localedef -i de_DE -c -f UTF-8 de_DE.UTF-8
fi

#!/usr/bin/env bash
# Installs every Debian 12 package the build, the program and the tests need.
# Idempotent; uses sudo when not run as root.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config git python3
  gcc-mipsel-linux-gnu binutils-mipsel-linux-gnu
  libsdl2-dev libimgui-dev fonts-lato fonts-noto-core fonts-noto-cjk fonts-symbola xdotool libtoml11-dev libtomlplusplus-dev libfmt-dev libstb-dev nlohmann-json3-dev
  zlib1g-dev libpng-dev libzstd-dev liblzma-dev libflac-dev libdeflate-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libgl-dev libgl1-mesa-dri mesa-vulkan-drivers libvulkan-dev vulkan-tools glslang-tools vulkan-validationlayers
  xvfb xauth zenity libx11-dev libxcomposite-dev libxdamage-dev openbox wmctrl
  mame-tools genisoimage xorriso xdelta3 zip unzip sox
  clang libclang-rt-14-dev lld curl
  libnice-dev coturn libssl-dev openssl iproute2 libboost-dev
)
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi

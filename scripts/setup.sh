#!/usr/bin/env bash
# Installs the system packages the build needs (when missing), then the npm
# dependencies, which builds the module, the stand-in SDK and the driver.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(cmake g++ make libyuv-dev libpng-dev nlohmann-json3-dev libgtest-dev libsndfile1-dev zlib1g-dev)
command -v node >/dev/null 2>&1 || packages+=(nodejs)
command -v npm >/dev/null 2>&1 || packages+=(npm)
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y "${missing[@]}"
fi

npm ci

#!/bin/bash
# Makes sure the Debian packages that building and testing need are installed.
# As root it installs what is missing; otherwise it prints the apt-get line to run.
set -euo pipefail

packages=(cmake g++ make qt6-base-dev qt6-translations-l10n libicu-dev libgit2-dev libpcre2-dev pkg-config libgl-dev libxcb1-dev libgtest-dev fonts-liberation2 ccache "$@")

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
    echo "Missing packages. Run as root:" >&2
    echo "  apt-get update && apt-get install -y ${missing[*]}" >&2
    exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"

#!/bin/bash
# Builds the Debian package (build/skorvane_VERSION_ARCH.deb) and checks that it holds both
# programs, the desktop entry and the icon. Install it with: apt-get install ./build/*.deb
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/deps.sh" dpkg-dev
"$root/scripts/build.sh" >/dev/null
cd "$root/build"
rm -f skorvane_*.deb
cpack -G DEB >/dev/null
deb=$(ls skorvane_*.deb)
listed=$(dpkg-deb -c "$deb" | awk '{print $6}' | grep -v '/$' | sort)
expected=$(printf '%s\n' ./usr/bin/mulzo ./usr/bin/mulzo-batch \
    ./usr/share/applications/mulzo.desktop ./usr/share/pixmaps/mulzo.xpm | sort)
if [ "$listed" != "$expected" ]; then
    echo "The package holds other files than expected:" >&2
    diff <(echo "$expected") <(echo "$listed") >&2 || true
    exit 1
fi
echo "$deb: $(dpkg-deb -f "$deb" Depends)"

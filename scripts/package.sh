#!/bin/bash
# Builds the Debian package (build/skorvane_VERSION_ARCH.deb) and checks that it holds both
# programs, the desktop entry, the icon, the manual pages, the completion and the AppStream
# metadata (valid by appstreamcli where it is installed).
# Install it with: apt-get install ./build/*.deb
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
    ./usr/share/applications/mulzo.desktop ./usr/share/pixmaps/mulzo.xpm \
    ./usr/share/man/man1/mulzo.1.gz ./usr/share/man/man1/mulzo-batch.1.gz \
    ./usr/share/bash-completion/completions/mulzo-batch \
    ./usr/share/metainfo/org.example.skorvane.metainfo.xml | sort)
if [ "$listed" != "$expected" ]; then
    echo "The package holds other files than expected:" >&2
    diff <(echo "$expected") <(echo "$listed") >&2 || true
    exit 1
fi
if command -v appstreamcli >/dev/null; then
    appstreamcli validate --no-net "$root/resources/org.example.skorvane.metainfo.xml" >/dev/null
fi
echo "$deb: $(dpkg-deb -f "$deb" Depends)"

# Sourced by the build scripts: with ccache installed (deps.sh installs it), compiles go
# through it, with paths taken relative to the checkout, so that another clone of the same
# sources on this machine (CI's) finds what an earlier build compiled. Sets `launcher`.
export CCACHE_BASEDIR="$root"
launcher=()
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi

# Sourced by the scripts: where the tree, the build and the compiler cache are.
TARN_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
TARN_BUILD="${TARN_BUILD:-$TARN_ROOT/build}"
# The cache lives outside the clone and ignores the clone's folder, so a fresh clone in CI hits.
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/tarn-ccache}"
export CCACHE_BASEDIR="$TARN_ROOT"
export CCACHE_NOHASHDIR=true
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-5G}"

# Sourced by the scripts: where the tree, the builds and the compiler cache are.
TARN_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# The tests' debug tree.
TARN_BUILD="${TARN_BUILD:-$TARN_ROOT/build}"
# The optimised trees: the programs the user runs (scripts/run) and the benchmarks (scripts/bench).
TARN_RELEASE_BUILD="${TARN_RELEASE_BUILD:-$TARN_ROOT/build-release}"
TARN_BENCH_BUILD="${TARN_BENCH_BUILD:-$TARN_ROOT/build-bench}"
# The cache lives outside the clone and ignores the clone's folder, so a fresh clone in CI hits.
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/tarn-ccache}"
export CCACHE_BASEDIR="$TARN_ROOT"
export CCACHE_NOHASHDIR=true
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-5G}"

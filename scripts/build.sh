# Configures and builds the project in build/ (Release). Sourced by run.sh and test.sh, so the program
# that the tests check is the one that runs. VEL_JOBS caps parallel jobs (default: one per core).
vel_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
vel_build="$vel_root/build"

build_project() {
    cmake -S "$vel_root" -B "$vel_build" -G Ninja -DCMAKE_BUILD_TYPE=Release > /dev/null
    cmake --build "$vel_build" --parallel "${VEL_JOBS:-$(nproc)}" "$@"
}

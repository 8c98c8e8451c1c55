# Shared by scripts/run, test, bench, gallery and new-sketch. Sourced, not run.

EASEL_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# Debian packages, by what needs them; each script asks only for the sets it
# uses, so that running a sketch never fetches the test tools.
# Building the kit and a sketch on it. freeglut's CMake package names the
# XF86VidMode and XInput libraries, so their -dev packages are needed too
# (the kit links Xext, and the sketch-testing harness reads windows back
# through XComposite);
# the DRI drivers hold Mesa's software renderer, which a machine without a
# GPU draws with.
EASEL_BUILD_PACKAGES=(
  cmake g++ make pkg-config
  libglut-dev libglu1-mesa-dev libgl1-mesa-dri libx11-dev libxext-dev libxcomposite-dev libxxf86vm-dev libxi-dev
  libpoco-dev
)
# A private X server, and what drives and photographs a window on it
# (xdotool; xprop and xdpyinfo from x11-utils, which the tests use; xwd from
# x11-apps; the scripts are Python).
EASEL_XVFB_PACKAGES=(xvfb xdotool x11-utils x11-apps python3)
# The tests: GoogleTest; window managers that decorate the window (openbox,
# and icewm, which moves a window by its frame as GNOME's and KDE's do) with
# wmctrl to ask them to close it, xrandr (x11-xserver-utils) to resize
# the screen; faketime (libfaketime) to move a program's clocks, CLOCK_MONOTONIC
# included, back and forth.
EASEL_TEST_PACKAGES=(libgtest-dev openbox icewm wmctrl x11-xserver-utils faketime)
# What a sketch made by new-sketch needs for its own ctest: GoogleTest, and
# an X server to run on where there is no display.
EASEL_SKETCH_TEST_PACKAGES=(libgtest-dev xvfb)
# The benchmarks: Google Benchmark, XTest and DAMAGE for the client that
# moves the pointer and watches the windows in the latency benchmark, and
# GLFW and SDL2 for the loops it compares the kit's with.
EASEL_BENCH_PACKAGES=(libbenchmark-dev libxtst-dev libxdamage-dev libglfw3-dev libsdl2-dev)
# scripts/test also builds the kit with Clang, the other compiler a user may
# build it with.
EASEL_CLANG_PACKAGES=(clang)

say() { printf '%s\n' "$*" >&2; }

# Parallel jobs for builds and test runs: EASEL_JOBS, or one per core.
EASEL_JOBS=${EASEL_JOBS:-$(nproc 2>/dev/null || echo 2)}
if ! [[ $EASEL_JOBS =~ ^[1-9][0-9]*$ ]]; then
  say "easel: EASEL_JOBS must be a whole number of jobs, 1 or more (it is '$EASEL_JOBS')"
  exit 2
fi
export EASEL_JOBS

# The line each script's --help ends with.
EASEL_JOBS_HELP="EASEL_JOBS sets the number of parallel build (and test) jobs; default: the number of cores ($(nproc 2>/dev/null || echo 2) here)."

# print_usage SCRIPT: its --help, the comment block that follows the #! line
# (up to the first line that is not a comment), then the EASEL_JOBS line.
print_usage() {
  awk 'NR == 1 { next } /^#/ { sub(/^# ?/, ""); print; next } { exit }' "$1"
  echo "$EASEL_JOBS_HELP"
}

package_installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'
}

# Installs whichever of the named packages is missing; silent when none is.
# Never waits for a prompt: as root it runs apt-get itself, otherwise through
# sudo -n, and where neither can work it stops with the command to run.
ensure_packages() {
  if ! command -v dpkg-query >/dev/null 2>&1 || ! command -v apt-get >/dev/null 2>&1; then
    say "easel: this set-up script knows only Debian's apt-get; install these packages (or your system's equivalents) yourself:"
    say "  $*"
    exit 1
  fi
  local missing=() pkg
  for pkg in "$@"; do
    package_installed "$pkg" || missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null 2>&1; then
      say "easel: missing packages and no sudo to install them; as root, run:"
      say "  apt-get update && apt-get install -y ${missing[*]}"
      exit 1
    fi
    if ! sudo -n true 2>/dev/null; then
      say "easel: installing needs sudo without a password prompt; run this yourself, then try again:"
      say "  sudo apt-get update && sudo apt-get install -y ${missing[*]}"
      exit 1
    fi
    sudo=(sudo -n)
  fi
  say "easel: installing ${missing[*]}"
  local log
  log=$(mktemp)
  # env, because sudo drops the caller's environment.
  if ! "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq >"$log" 2>&1 ||
     ! "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >>"$log" 2>&1; then
    tail -n 20 "$log" >&2
    rm -f "$log"
    say "easel: apt-get could not install: ${missing[*]}"
    exit 1
  fi
  rm -f "$log"
}

# build_tree [--target NAME]... DIR [cmake arguments...]
# Configures DIR (RelWithDebInfo unless the arguments say otherwise) and
# builds it, all of it or the targets named, with EASEL_JOBS jobs. Output goes
# to DIR/configure.log and DIR/build.log; returns non-zero after saying why.
build_tree() {
  local target=() names=()
  while [ "${1:-}" = "--target" ]; do
    target+=(--target "$2")
    names+=("$2")
    shift 2
  done
  local dir=$1 what=everything
  [ ${#names[@]} -eq 0 ] || what=${names[*]}
  shift
  mkdir -p "$dir"
  if ! cmake -S "$EASEL_ROOT" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >"$dir/configure.log" 2>&1; then
    tail -n 40 "$dir/configure.log" >&2
    say "easel: cmake could not configure $dir (whole log: $dir/configure.log)"
    return 1
  fi
  say "easel: building $what in $dir with $EASEL_JOBS jobs; log: $dir/build.log"
  if ! cmake --build "$dir" -j "$EASEL_JOBS" "${target[@]}" >"$dir/build.log" 2>&1; then
    grep -E -A3 'error|Error' "$dir/build.log" | head -60 >&2
    say "easel: the build failed; whole log: $dir/build.log"
    return 1
  fi
}

# programs_only_testing DIR: sets EASEL_TESTING_ARGS for a script that builds
# only programs in DIR. Without the tests (-DBUILD_TESTING=OFF), which needs
# no test tools; but tests that ./scripts/test turned on there stay on while
# what they need is installed, so that the two do not reconfigure each other.
programs_only_testing() {
  EASEL_TESTING_ARGS=(-DBUILD_TESTING=OFF)
  if grep -qx 'BUILD_TESTING:BOOL=ON' "$1/CMakeCache.txt" 2>/dev/null; then
    local pkg
    for pkg in "${EASEL_TEST_PACKAGES[@]}"; do
      package_installed "$pkg" || return 0
    done
    EASEL_TESTING_ARGS=()
  fi
}

# start_xvfb [WIDTHxHEIGHTxDEPTH]: starts a private Xvfb (1280x1024x24 unless
# given) and exports DISPLAY for it; stop_xvfb ends it.
EASEL_XVFB_PID=
start_xvfb() {
  local numfile screen=${1:-1280x1024x24}
  numfile=$(mktemp)
  Xvfb -displayfd 5 -screen 0 "$screen" -nolisten tcp -noreset 5>"$numfile" >/dev/null 2>&1 &
  EASEL_XVFB_PID=$!
  local i
  for i in $(seq 1 200); do
    [ -s "$numfile" ] && break
    kill -0 "$EASEL_XVFB_PID" 2>/dev/null || break
    sleep 0.05
  done
  if [ ! -s "$numfile" ]; then
    rm -f "$numfile"
    say "easel: could not start Xvfb"
    exit 1
  fi
  export DISPLAY=":$(head -n1 "$numfile" | tr -d '[:space:]')"
  unset XAUTHORITY
  rm -f "$numfile"
}

# Runs from EXIT traps under set -e: an X server that has already gone, or
# that ends by the signal, must not change the script's status.
stop_xvfb() {
  if [ -n "$EASEL_XVFB_PID" ]; then
    kill "$EASEL_XVFB_PID" 2>/dev/null || true
    wait "$EASEL_XVFB_PID" 2>/dev/null || true
    EASEL_XVFB_PID=
  fi
}

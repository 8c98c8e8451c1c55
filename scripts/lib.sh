# Shared by scripts/run, scripts/test and scripts/bench. Sourced, not run.

EASEL_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# Debian packages the kit, its tests and its tools need.
EASEL_PACKAGES=(
  cmake g++ make pkg-config
  freeglut3-dev libglu1-mesa-dev libgl1-mesa-dri libx11-dev libxcomposite-dev libxxf86vm-dev libxi-dev
  libpoco-dev libgtest-dev libbenchmark-dev
  xvfb xauth xdotool x11-utils x11-apps python3
)

say() { printf '%s\n' "$*" >&2; }

# Installs whatever of EASEL_PACKAGES is missing; silent when nothing is.
ensure_packages() {
  if ! command -v dpkg-query >/dev/null 2>&1 || ! command -v apt-get >/dev/null 2>&1; then
    say "easel: this set-up script knows only Debian's apt-get; install these packages (or your system's equivalents) yourself:"
    say "  ${EASEL_PACKAGES[*]}"
    exit 1
  fi
  local missing=() pkg
  for pkg in "${EASEL_PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$pkg")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null 2>&1; then
      say "easel: missing packages and no sudo to install them; as root, run:"
      say "  apt-get update && apt-get install -y ${missing[*]}"
      exit 1
    fi
    sudo=(sudo -n)
    if ! sudo -n true 2>/dev/null; then
      say "easel: installing needs sudo without a password prompt; run this yourself, then try again:"
      say "  sudo apt-get update && sudo apt-get install -y ${missing[*]}"
      exit 1
    fi
  fi
  say "easel: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  local log
  log=$(mktemp)
  if ! "${sudo[@]}" apt-get update -qq >"$log" 2>&1 ||
     ! "${sudo[@]}" apt-get install -y -qq "${missing[@]}" >>"$log" 2>&1; then
    tail -n 20 "$log" >&2
    rm -f "$log"
    say "easel: apt-get could not install: ${missing[*]}"
    exit 1
  fi
  rm -f "$log"
}

# Configures and builds into $1 (default build/) with further cmake arguments.
build_tree() {
  local dir=${1:-$EASEL_ROOT/build}
  shift || true
  mkdir -p "$dir"
  cmake -S "$EASEL_ROOT" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >"$dir/configure.log" 2>&1 ||
    { cat "$dir/configure.log" >&2; say "easel: cmake configure failed"; exit 1; }
  cmake --build "$dir" -j "$(nproc)" >"$dir/build.log" 2>&1 ||
    { grep -E 'error|Error' "$dir/build.log" | head -40 >&2; say "easel: build failed, see $dir/build.log"; exit 1; }
}

# Starts a private Xvfb and exports DISPLAY for it; stop_xvfb ends it.
EASEL_XVFB_PID=
start_xvfb() {
  local numfile
  numfile=$(mktemp)
  Xvfb -displayfd 5 -screen 0 1280x1024x24 -nolisten tcp -noreset 5>"$numfile" >/dev/null 2>&1 &
  EASEL_XVFB_PID=$!
  local i
  for i in $(seq 1 100); do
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

stop_xvfb() {
  if [ -n "$EASEL_XVFB_PID" ]; then
    kill "$EASEL_XVFB_PID" 2>/dev/null
    wait "$EASEL_XVFB_PID" 2>/dev/null
    EASEL_XVFB_PID=
  fi
}

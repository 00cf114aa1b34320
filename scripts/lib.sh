# Shared steps of the run and test commands. Each step does nothing (and says
# nothing) when its output is already current.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="$ROOT/build"
JOBS=2

APT_PACKAGES=(
  build-essential cmake ninja-build pkg-config git
  libwebkit2gtk-4.1-dev libgtk-3-dev libbrotli-dev libsodium-dev libcurl4-openssl-dev
  nlohmann-json3-dev libgtest-dev libgmock-dev
  libboost1.81-dev libboost-json1.81-dev libboost-url1.81-dev libsqlite3-dev libssl-dev
  chromium xvfb xauth dbus dbus-x11 x11-utils xdotool imagemagick minisign curl tzdata clang-format
  espeak-ng lame libphonenumber-dev fonts-noto-color-emoji sqlite3
)

log() { printf '\033[1m==> %s [%s, %ss in]\033[0m\n' "$*" "$(date -u +%T)" "$SECONDS"; }

# Debian 12's libphonenumber-dev asks for libboost-thread-dev, which is Boost
# 1.74 and conflicts with the 1.81 headers the service builds with. A local
# package that provides that name through libboost-thread1.81-dev lets apt
# install it beside them (the library only needs Boost's headers).
ensure_boost_thread_alias() {
  local sudo="$1"
  dpkg-query -W -f='${Status}' tessarind-boost-thread-dev 2>/dev/null | grep -q 'install ok installed' && return
  local dir
  dir="$(mktemp -d)"
  mkdir -p "$dir/pkg/DEBIAN"
  cat >"$dir/pkg/DEBIAN/control" <<'CONTROL'
Package: tessarind-boost-thread-dev
Version: 1.81.0-1
Architecture: all
Maintainer: Tessarind developers <dev@tessarind.invalid>
Provides: libboost-thread-dev
Depends: libboost-thread1.81-dev
Description: Boost.Thread 1.81 headers under the unversioned name
 Lets libphonenumber-dev install beside the Boost 1.81 development packages.
CONTROL
  dpkg-deb --build --root-owner-group "$dir/pkg" "$dir/tessarind-boost-thread-dev.deb" >/dev/null
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends \
    "$dir/tessarind-boost-thread-dev.deb" >/dev/null
  rm -rf "$dir"
}

ensure_packages() {
  local missing=()
  for p in "${APT_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  if ((${#missing[@]})); then
    log "installing Debian packages: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update -qq
    [[ " ${missing[*]} " == *" libphonenumber-dev "* ]] && ensure_boost_thread_alias "$sudo"
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
  fi
  if ! command -v node >/dev/null; then
    echo "Node.js 20 is required (the machine's own; do not install Debian's npm)." >&2
    exit 1
  fi
}

# npm ci only when the lock file changed since the last install.
ensure_node_modules() {
  local dir="$1"
  if [ ! -f "$dir/node_modules/.package-lock.json" ] || [ "$dir/package-lock.json" -nt "$dir/node_modules/.package-lock.json" ]; then
    log "installing npm packages in ${dir#$ROOT/}"
    (cd "$dir" && npm ci --no-audit --no-fund --loglevel=error >/dev/null)
  fi
}

# The agent voice samples, made from the sample sentence into the UI's static
# files (so the UI build and the asset index carry them) and checked each time.
make_voices() {
  node "$ROOT/tools/make-voices.mjs" "$ROOT/platform/public/audio/voices"
}

# The user interface is rebuilt only when something under platform/ changed.
build_ui() {
  local stamp="$ROOT/platform/dist/.stamp"
  if [ -f "$stamp" ] && [ -z "$(find "$ROOT/platform" \( -path "$ROOT/platform/node_modules" -o -path "$ROOT/platform/dist" \) -prune -o -type f -newer "$stamp" -print -quit)" ]; then
    return
  fi
  log "building the user interface"
  (cd "$ROOT/platform" && npx vite build --logLevel error)
  touch "$stamp"
}

build_native() {
  if [ ! -f "$BUILD/build.ninja" ]; then
    log "configuring the native build"
    # Line tables only: backtraces keep their files and lines, and a fresh build (every CI
    # run) compiles about a third faster than with full debug information.
    cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" >/dev/null
  fi
  mkdir -p "$BUILD"
  if ! cmake --build "$BUILD" -j "$JOBS" >"$BUILD/last-build.log" 2>&1; then
    grep -vE '^\[[0-9]+/[0-9]+\] ' "$BUILD/last-build.log" | tail -n 80 >&2
    echo "native build failed (full log: build/last-build.log)" >&2
    exit 1
  fi
  grep -q 'no work to do' "$BUILD/last-build.log" || log "built the shell and the service"
}

setup_all() {
  ensure_packages
  ensure_node_modules "$ROOT/platform"
  ensure_node_modules "$ROOT/tests"
  make_voices
  build_ui
  build_native
}

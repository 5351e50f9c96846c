#!/usr/bin/env bash
# Installs the Debian packages the build needs when any are missing, then configures and builds
# one CMake preset: scripts/setup.sh [debug|release|asan|fuzz] (debug when none is given).
set -euo pipefail

export DEBIAN_FRONTEND=noninteractive

# The build, test and benchmark set. Mesa's drivers and Xvfb let render tests run with no
# display or GPU; the DejaVu font is the HUD's text.
PACKAGES=(
    build-essential cmake pkg-config
    libbullet-dev librecast-dev libsdl2-dev libepoxy-dev libstb-dev nlohmann-json3-dev
    libgtest-dev libgmock-dev libbenchmark-dev libtinygltf-dev
    fonts-dejavu-core libgl1-mesa-dri libegl-mesa0 xvfb xauth
)
# The fuzz preset builds with clang and its libFuzzer runtime.
FUZZ_PACKAGES=(clang libclang-rt-14-dev)
# How long apt may wait for another package manager run (a fresh machine's automatic updates at
# boot, say) to let go of its lock.
APT_LOCK_WAIT_SECONDS=180

usage() {
    echo "usage: scripts/setup.sh [debug|release|asan|fuzz]" >&2
    exit 2
}

preset="${1:-debug}"
[[ $# -le 1 ]] || usage
case "$preset" in
    debug | release | asan) ;;
    fuzz) PACKAGES+=("${FUZZ_PACKAGES[@]}") ;;
    *) usage ;;
esac

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

# Prints the missing packages on one line. A package counts as present when one of its
# architectures is fully installed (not merely unpacked or leaving config files behind).
missing_packages() {
    local package
    for package in "${PACKAGES[@]}"; do
        if ! dpkg-query -W -f='${db:Status-Status}\n' "$package" 2>/dev/null |
            grep -x installed >/dev/null; then
            printf '%s ' "$package"
        fi
    done
}

# Runs one apt-get command with its report appended to $log. While another package manager run
# holds apt's or dpkg's lock, it says so once and tries again, for up to APT_LOCK_WAIT_SECONDS.
apt_run() {
    local waited=0 said=""
    while true; do
        if apt-get -o "DPkg::Lock::Timeout=$APT_LOCK_WAIT_SECONDS" "$@" </dev/null >>"$log" 2>&1; then
            return 0
        fi
        if ! tail -n 5 "$log" | grep -q -E "Could not get lock|Unable to acquire|Unable to lock"; then
            return 1
        fi
        if [[ $waited -ge $APT_LOCK_WAIT_SECONDS ]]; then
            echo "setup: apt's lock was still held after $waited s" >&2
            return 1
        fi
        if [[ -z "$said" ]]; then
            echo "setup: another package manager run holds apt's lock; waiting for it" \
                "(up to $APT_LOCK_WAIT_SECONDS s)"
            said=yes
        fi
        sleep 5
        waited=$((waited + 5))
    done
}

install_packages() {
    if ! command -v dpkg-query >/dev/null 2>&1; then
        echo "setup: not a Debian system; make sure these (or your system's equivalents) are" \
            "installed: ${PACKAGES[*]}" >&2
        return
    fi
    local missing
    read -r -a missing <<<"$(missing_packages)"
    [[ ${#missing[@]} -gt 0 ]] || return 0
    if [[ "$(id -u)" -ne 0 ]]; then
        echo "setup: missing packages: ${missing[*]}" >&2
        echo "setup: install them with:" >&2
        local apt="sudo apt-get update && sudo apt-get install -y --no-install-recommends"
        echo "$apt ${missing[*]}" >&2
        exit 1
    fi
    # apt's long report goes to a file and is shown only when something fails.
    local log="build/apt-install.log"
    mkdir -p build
    echo "setup: installing ${missing[*]}"
    : >"$log"
    if ! { apt_run update && apt_run install -y --no-install-recommends "${missing[@]}"; }; then
        cat "$log" >&2
        echo "setup: apt-get failed (report above, kept in $log)" >&2
        exit 1
    fi
    read -r -a missing <<<"$(missing_packages)"
    if [[ ${#missing[@]} -gt 0 ]]; then
        echo "setup: still missing after apt-get install: ${missing[*]}" >&2
        exit 1
    fi
}

# The configure step's report is kept in a file and shown only when it fails, so a run on an
# up-to-date tree stays short.
configure() {
    local log="build/configure-$preset.log"
    mkdir -p build
    if ! cmake --preset "$preset" >"$log" 2>&1; then
        cat "$log" >&2
        echo "setup: cmake --preset $preset failed (report above, kept in $log)" >&2
        exit 1
    fi
}

install_packages
configure
cmake --build --preset "$preset" -j"$(nproc)"

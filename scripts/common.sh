# Shared by the scripts: installs the missing Debian packages of
# scripts/packages.txt and configures and builds one build folder.

ZAVO_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
JOBS=$(nproc 2>/dev/null || echo 2)

zavo_install_packages() {
    local wanted missing=() package
    wanted=$(grep -v -E '^\s*(#|$)' "$ZAVO_ROOT/scripts/packages.txt")
    for package in $wanted; do
        if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$package")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing missing packages: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
}

# zavo_build FOLDER [cmake options...]: configures (once) and builds.
zavo_build() {
    local folder=$1
    shift
    cmake -S "$ZAVO_ROOT" -B "$ZAVO_ROOT/$folder" -G Ninja "$@"
    cmake --build "$ZAVO_ROOT/$folder" -j "$JOBS"
}

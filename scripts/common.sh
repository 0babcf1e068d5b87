# Shared by run.sh and test.sh: installs the build's Debian packages when any is missing.
packages=(g++ make cmake pkg-config libsqlite3-dev libpugixml-dev libcli11-dev mdbtools-dev libgtest-dev libgmock-dev libbenchmark-dev)

install_missing_packages() {
    local missing=()
    for package in "${packages[@]}"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
}

build_jobs() { nproc 2>/dev/null || echo 2; }

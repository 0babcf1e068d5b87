# Shared by the project's scripts: the Debian packages each job needs, their installation, and the
# job count.
#
# `packages` starts as what the main job (./run.sh) needs; a script that needs more adds to it
# (the tests add the test libraries and clang, the benchmarks theirs, the fuzz run clang) before it
# calls install_missing_packages.
# lld links the build's programs faster than the default linker; the build uses it when it is there.
main_packages=(g++ make cmake pkg-config lld libsqlite3-dev libpugixml-dev libcli11-dev mdbtools-dev)
# exFAT through FUSE: a file system without hard links, unnamed files or renames that refuse to
# replace, on which the tests run the commands that change a style folder (as root, on a loop device);
# ext4 images (e2fsprogs) mounted again from another loop device; and libfuse3 for the tests' own
# FUSE file systems, one whose inode numbers change at every lookup and one that stands in for a
# share; bindfs for a folder that shows every file as one user's, as a mapped share does; and the real
# shares the tests serve and mount themselves: an SSH server mounted through sshfs, an SMB server
# mounted through smbnetfs and through a desktop's SMB client (gvfs under a D-Bus session of its own).
test_packages=(libgtest-dev libgmock-dev exfatprogs exfat-fuse fuse3 libfuse3-dev e2fsprogs bindfs
               sshfs openssh-server openssh-client samba smbnetfs dbus libglib2.0-bin gvfs-fuse gvfs-backends)
# clang and its sanitizer runtimes: the tests' sanitizer build compiles in about half the time g++
# takes, and the fuzz targets need its libFuzzer.
clang_packages=(clang libclang-rt-14-dev)
test_packages+=("${clang_packages[@]}")
bench_packages=(libbenchmark-dev)
packages=("${main_packages[@]}")

# Installs those of `packages` that are missing, and shows what apt does.
install_missing_packages() {
    local missing=()
    for package in "${packages[@]}"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=()
    [ "$(id -u)" -ne 0 ] && sudo=(sudo)
    "${sudo[@]}" apt-get update
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y "${missing[@]}"
}

# The number of jobs for builds and test runs: KESTRIUM_JOBS when set, else every processor.
build_jobs() {
    local jobs="${KESTRIUM_JOBS:-}"
    if [ -z "$jobs" ]; then
        nproc 2>/dev/null || echo 2
        return
    fi
    if ! [[ "$jobs" =~ ^[1-9][0-9]*$ ]]; then
        echo "KESTRIUM_JOBS must be a whole number of at least 1, not \"$jobs\"" >&2
        exit 2
    fi
    echo "$jobs"
}

# The Release build of the benchmarks, which bench/run.sh builds and runs (./test.sh leaves them
# out).
release_check_dir=build/release-check
configure_release_check() {
    cmake -S . -B "$release_check_dir" -DCMAKE_BUILD_TYPE=Release -DKESTRIUM_SANITIZE=OFF -DKESTRIUM_TESTS=OFF \
        -DKESTRIUM_BENCHMARKS=ON -DKESTRIUM_FUZZ_TARGETS=OFF >/dev/null
}

# A sample application-data folder: a copy of the sample isometric directory that the build put
# beside the program (with the output folders of its styles, which the build makes), registered
# under the name "Sample".
#
#     make_sample_appdata KESTRIUM-PROGRAM FOLDER
make_sample_appdata() {
    local kestrium="$1" folder="$2"
    rm -rf "$folder"
    mkdir -p "$folder"
    folder="$(cd "$folder" && pwd)"
    cp -r "$(dirname "$kestrium")/Data/isodir" "$folder/isodir"
    "$kestrium" --appdata "$folder" dirs add Sample "$folder/isodir" >/dev/null
}

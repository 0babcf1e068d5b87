// The commands that change a style folder's files on a file system that makes no hard link, no
// file without a name (O_TMPFILE) and no rename that refuses to replace a name (renameat2 with
// flags), as FAT and exFAT through FUSE and many network shares are: an export, an import of a
// legacy style with a frame template, a `set` and a `styles copy` leave there the very files they
// leave where the file system has all three. Such a file system is played by a seccomp filter in a
// child process and, where this machine can mount one, is a real exFAT image through FUSE.
#include "cli/ChangingCommandsFixture.h"
#include "cli/HostRunner.h"
#include "cli/MountedImage.h"
#include "kestrium/platform/Text.h"
#include "support/TestInstall.h"

#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace kestrium {
namespace {

using test::readBytes;
using test::writeBytes;

// ---- The filter ----

// The architecture whose call numbers the filter judges; 0 where the filter knows none.
#if defined(__x86_64__)
constexpr uint32_t kFilterArchitecture = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr uint32_t kFilterArchitecture = AUDIT_ARCH_AARCH64;
#else
constexpr uint32_t kFilterArchitecture = 0;
#endif

// O_TMPFILE is two bits, the unnamed-file bit and O_DIRECTORY: only an open with both makes a
// file without a name, and the filter refuses exactly those.
constexpr uint32_t kUnnamedFile = O_TMPFILE;

// Where the low 32 bits of a call's argument `n` lie in the data the filter reads.
constexpr uint32_t lowHalfOfArgument(int n) {
    return static_cast<uint32_t>(offsetof(seccomp_data, args) + static_cast<size_t>(n) * sizeof(uint64_t) +
                                 (__BYTE_ORDER__ == __ORDER_BIG_ENDIAN__ ? 4 : 0));
}

sock_filter filterStatement(uint16_t code, uint32_t k) { return BPF_STMT(code, k); }
sock_filter filterRefusal(int error) {
    return filterStatement(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (static_cast<uint32_t>(error) & SECCOMP_RET_DATA));
}
sock_filter filterAllowance() { return filterStatement(BPF_RET | BPF_K, SECCOMP_RET_ALLOW); }

// The filter program: link and linkat fail with EPERM, open and openat of an unnamed file with
// EOPNOTSUPP, renameat2 with any flag with EINVAL; everything else goes through. A call of another
// architecture (or, on x86-64, of the x32 interface) is never judged by these numbers: it ends the
// process, or fails.
std::vector<sock_filter> withoutLinks() {
    std::vector<sock_filter> program;
    // A call numbered `number` is judged by `judge`, which ends in a return; any other skips it,
    // the call's number still in the accumulator.
    const auto forCall = [&](long number, const std::vector<sock_filter>& judge) {
        program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<uint32_t>(number), 0,
                                   static_cast<uint8_t>(judge.size())));
        program.insert(program.end(), judge.begin(), judge.end());
    };
    const auto unnamedFileIn = [](int flagsArgument) {
        return std::vector<sock_filter>{
            filterStatement(BPF_LD | BPF_W | BPF_ABS, lowHalfOfArgument(flagsArgument)),
            filterStatement(BPF_ALU | BPF_AND | BPF_K, kUnnamedFile),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kUnnamedFile, 0, 1),
            filterRefusal(EOPNOTSUPP),
            filterAllowance(),
        };
    };
    program.push_back(filterStatement(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)));
    program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kFilterArchitecture, 1, 0));
    program.push_back(filterStatement(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS));
    program.push_back(filterStatement(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)));
#if defined(__x86_64__)
    program.push_back(BPF_JUMP(BPF_JMP | BPF_JGE | BPF_K, 0x40000000u, 0, 1));  // the x32 interface
    program.push_back(filterRefusal(ENOSYS));
#endif
#ifdef SYS_link
    forCall(SYS_link, {filterRefusal(EPERM)});
#endif
    forCall(SYS_linkat, {filterRefusal(EPERM)});
#ifdef SYS_open
    forCall(SYS_open, unnamedFileIn(1));
#endif
    forCall(SYS_openat, unnamedFileIn(2));
    forCall(SYS_renameat2, {
                               filterStatement(BPF_LD | BPF_W | BPF_ABS, lowHalfOfArgument(4)),
                               BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 0, 1, 0),
                               filterRefusal(EINVAL),
                               filterAllowance(),
                           });
    program.push_back(filterAllowance());
    return program;
}

// Puts the filter on this process for good; raises when the system refuses it.
void forbidLinks() {
    std::vector<sock_filter> program = withoutLinks();
    const sock_fprog filter{static_cast<unsigned short>(program.size()), program.data()};
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
        throw std::runtime_error(std::string("no_new_privs: ") + std::strerror(errno));
    if (::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) != 0)
        throw std::runtime_error(std::string("seccomp: ") + std::strerror(errno));
}

// What the calls the filter judges answer in `folder`, a line each, "call: errno" (0: it went
// through): a link, an unnamed file, a rename that must not replace, and the plain forms of each.
std::string probeTheThreeCalls(const std::string& folder) {
    const std::string a = folder + "/a";
    const std::string b = folder + "/b";
    writeBytes(a, "a");
    std::string said;
    const auto note = [&](const std::string& call, long result) {
        said += call + ": " + std::to_string(result >= 0 ? 0 : errno) + "\n";
        return result;
    };
    const auto closeIfOpen = [](long fd) {
        if (fd >= 0) ::close(static_cast<int>(fd));
    };
#ifdef SYS_link
    note("link", ::syscall(SYS_link, a.c_str(), b.c_str()));
#endif
    note("linkat", ::syscall(SYS_linkat, AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), 0));
#ifdef SYS_open
    closeIfOpen(note("open unnamed", ::syscall(SYS_open, folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600)));
    closeIfOpen(note("open", ::syscall(SYS_open, a.c_str(), O_RDONLY | O_CLOEXEC)));
#endif
    closeIfOpen(
        note("openat unnamed", ::syscall(SYS_openat, AT_FDCWD, folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600)));
    closeIfOpen(note("openat", ::syscall(SYS_openat, AT_FDCWD, a.c_str(), O_RDONLY | O_CLOEXEC)));
    note("renameat2 noreplace", ::syscall(SYS_renameat2, AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_NOREPLACE));
    note("renameat2", ::syscall(SYS_renameat2, AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), 0));
    std::filesystem::remove(b);
    return said;
}

// What probeTheThreeCalls() says where the file system has none of the three.
std::string probedWithoutLinks() {
    std::string said;
#ifdef SYS_link
    said += "link: " + std::to_string(EPERM) + "\n";
#endif
    said += "linkat: " + std::to_string(EPERM) + "\n";
#ifdef SYS_open
    said += "open unnamed: " + std::to_string(EOPNOTSUPP) + "\nopen: 0\n";
#endif
    said += "openat unnamed: " + std::to_string(EOPNOTSUPP) + "\nopenat: 0\n";
    said += "renameat2 noreplace: " + std::to_string(EINVAL) + "\nrenameat2: 0\n";
    return said;
}

// ---- The commands ----

// Two isometric directories of the same make, one on the file system under test, the other on the
// test's own, so that what the commands leave in each can be compared.
using PlainFileSystemTest = test::ChangingCommandsTest;

// Behind the filter a child process runs the four commands on one directory; this process runs
// them on a twin directory. Both end with the same files, byte for byte and bit for bit.
TEST_F(PlainFileSystemTest, CommandsBehindAFilterWithoutLinksLeaveTheFilesTheyLeaveElsewhere) {
    if (kFilterArchitecture == 0) GTEST_SKIP() << "the filter is written for x86-64 and AArch64";
    const std::string filtered = install.dir() / "isoA";
    const std::string plain = install.dir() / "isoB";
    addDirectory("A", filtered);
    addDirectory("B", plain);
    const test::TempDir notes;
    const int status = test::inChildProcess([&] {
        forbidLinks();
        writeBytes(notes / "probe", probeTheThreeCalls(notes / "scratch"));
        writeBytes(notes / "failures", runCommands("A"));
    });
    ASSERT_EQ(status, 0) << "the filter could not be put in place, or the child failed";
    ASSERT_EQ(readBytes(notes / "probe"), probedWithoutLinks()) << "the filter does not refuse what it should";
    EXPECT_EQ(readBytes(notes / "failures"), "");
    EXPECT_EQ(runCommands("B"), "");
    expectTheNewFiles(filtered);
    EXPECT_EQ(treeAs(filtered, filtered, plain), treeAs(plain, plain, plain));
}

// The same commands on a real exFAT file system through FUSE, which refuses the three calls itself,
// against a twin directory on the test's own file system: the same files, byte for byte.
TEST_F(PlainFileSystemTest, CommandsOnExfatThroughFuseLeaveTheFilesTheyLeaveElsewhere) {
    const test::MountedImage image(install.dir().path(), test::MountedImage::Kind::ExfatThroughFuse);
    if (!image.unavailable().empty()) GTEST_SKIP() << "no exFAT file system through FUSE here: " << image.unavailable();
    EXPECT_EQ(probeTheThreeCalls(image.mountPoint()), probedWithoutLinks())
        << "this exFAT does not refuse what FAT-like file systems refuse";
    const std::string onExfat = image.mountPoint() + "/iso";
    const std::string plain = install.dir() / "iso";
    addDirectory("A", onExfat);
    addDirectory("B", plain);
    EXPECT_EQ(runCommands("A"), "");
    EXPECT_EQ(runCommands("B"), "");
    expectTheNewFiles(onExfat);
    EXPECT_EQ(treeAs(onExfat, onExfat, plain, false), treeAs(plain, plain, plain, false));
}

}  // namespace
}  // namespace kestrium

// A share served and mounted by the real programs, as users reach a shared folder: a local SSH
// server (a throw-away host key and user key, on a port of its own) mounted through sshfs, or a
// local SMB server (a throw-away configuration, private folder and password of its own) mounted
// through smbnetfs or through a desktop's SMB client (gvfs: its daemon and FUSE bridge under a
// D-Bus session of their own, the share mounted with `gio mount`). The server and its clients run
// in a network namespace of their own where the system allows it, else on a loopback address of
// their own (127.x.y.1, never any other address), so that several shares may run at once. Each
// mount is a client process of its own, and so stands for a machine of its own.
//
// Where a program is missing or cannot start here, unavailable() says why. Whatever happens, the
// mounts and every process started are gone once the object is. Needs root (servers on the
// usual ports, mounts for every user). Neither GoogleTest nor the library is used here, so that
// a benchmark may start a share too.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace kestrium::test {

class RealShare {
public:
    enum class Client { Sshfs, Smbnetfs, Gvfs };

    static std::string nameOf(Client client) {
        return client == Client::Sshfs ? "sshfs" : client == Client::Smbnetfs ? "smbnetfs" : "gvfs";
    }

    // Serves a folder of its own under `work` (a new, empty folder) and mounts it `mounts` times.
    RealShare(Client client, std::string work, int mounts = 2) : client_(client), work_(std::move(work)) {
        namespace stdfs = std::filesystem;
        stdfs::create_directories(served());
        why_ = whyUnavailable();
        if (!why_.empty()) return;
        enterNamespace();
        why_ = client_ == Client::Sshfs ? startSsh() : startSamba();
        for (int mount = 0; mount < mounts && why_.empty(); ++mount) {
            mounts_.push_back({});
            why_ = mountAgain(mount);
        }
    }
    ~RealShare() {
        for (size_t mount = 0; mount < mounts_.size(); ++mount) endMount(static_cast<int>(mount));
        end(server_);
        if (namespace_ >= 0) ::close(namespace_);
    }
    RealShare(const RealShare&) = delete;
    RealShare& operator=(const RealShare&) = delete;

    const std::string& unavailable() const { return why_; }
    // The folder served, on the local disk.
    std::string served() const { return work_ + "/served"; }
    // The served folder as mount `mount` shows it.
    std::string root(int mount) const {
        const std::string point = mountPoint(mount);
        if (client_ == Client::Sshfs) return point;
        if (client_ == Client::Smbnetfs) return point + "/" + address_ + "/share";
        return point + "/gvfs/smb-share:server=" + address_ + ",share=share";
    }
    // Whether the server and its clients run in a network namespace of their own.
    bool namespaced() const { return namespace_ >= 0; }

    // Ends the client process of mount `mount` at once (SIGKILL): its mount answers ENOTCONN.
    void killClient(int mount) const {
        if (mounts_.at(mount).client > 0) ::kill(-mounts_.at(mount).client, SIGKILL);
    }
    // Unmounts mount `mount` (lazily where its client ended), ends its processes and mounts it
    // anew: "" once mounted, else why not.
    std::string mountAgain(int mount) {
        endMount(mount);
        const std::string point = mountPoint(mount);
        std::filesystem::create_directories(point);
        Process& client = mounts_.at(mount);
        client.output = point + "-" + std::to_string(++client.mounts) + ".txt";
        for (int attempt = 1; attempt <= 3; ++attempt) {
            if (client_ == Client::Sshfs)
                client.client = start({"sshfs", "-f", "-p", std::to_string(port_), "-F", "/dev/null", "-o",
                                       "IdentityFile=" + work_ + "/user-key,StrictHostKeyChecking=no,"
                                       "UserKnownHostsFile=/dev/null,BatchMode=yes,LogLevel=ERROR",
                                       "root@" + address_ + ":" + served(), point},
                                      client.output);
            else if (client_ == Client::Smbnetfs)
                client.client = start({"env", "HOME=" + work_ + "/smb-home", "smbnetfs", point, "-f", "-o",
                                       "config=" + work_ + "/smb-home/.smb/smbnetfs.conf"},
                                      client.output);
            else
                client.client = start({"bash", work_ + "/gvfs-session.sh", point}, client.output);
            if (client.client <= 0) return "the client could not be started";
            // A bound far beyond what a client takes on a busy machine: it is waited out only where
            // the client never mounts.
            if (shows(mount, std::chrono::seconds(60))) return {};
            endMount(mount);
        }
        return nameOf(client_) + " did not mount the share: " + readAll(client.output);
    }

    // What the server and the clients said.
    std::string said() const {
        std::string all = readAll(server_.output);
        for (const Process& mount : mounts_) all += readAll(mount.output);
        return all;
    }

private:
    struct Process {
        pid_t client = -1;  // the process, the leader of a process group of its own
        std::string output;
        int mounts = 0;
    };

    std::string mountPoint(int mount) const { return work_ + "/mount" + std::to_string(mount + 1); }

    static bool onPath(const std::string& program) {
        if (program.find('/') != std::string::npos) return ::access(program.c_str(), X_OK) == 0;
        const char* path = std::getenv("PATH");
        std::istringstream folders(path ? path : "/usr/bin:/bin");
        for (std::string folder; std::getline(folders, folder, ':');)
            if (!folder.empty() && ::access((folder + "/" + program).c_str(), X_OK) == 0) return true;
        return false;
    }

    std::string whyUnavailable() const {
        if (::geteuid() != 0) return "servers on their usual ports and mounts for every user take root";
        if (::access("/dev/fuse", R_OK | W_OK) != 0) return std::string("/dev/fuse cannot be used: ") + std::strerror(errno);
        std::vector<std::pair<std::string, std::string>> needed = {{"bash", "bash"}};
        if (client_ == Client::Sshfs)
            needed.insert(needed.end(), {{"sshfs", "sshfs"}, {"/usr/sbin/sshd", "openssh-server"}, {"ssh-keygen", "openssh-client"}});
        else
            needed.insert(needed.end(), {{"/usr/sbin/smbd", "samba"}, {"smbpasswd", "samba"}});
        if (client_ == Client::Smbnetfs) needed.push_back({"smbnetfs", "smbnetfs"});
        if (client_ == Client::Gvfs)
            needed.insert(needed.end(), {{"dbus-run-session", "dbus"}, {"gio", "libglib2.0-bin"},
                                         {"/usr/libexec/gvfsd", "gvfs-daemons"}, {"/usr/libexec/gvfsd-fuse", "gvfs-fuse"},
                                         {"/usr/libexec/gvfsd-smb", "gvfs-backends"}});
        for (const auto& [program, package] : needed)
            if (!onPath(program)) return program + " (package " + package + ") is missing";
        return {};
    }

    // A network namespace of its own, with its loopback up, held by a descriptor: a child makes it
    // and hands it over. Where that fails, the host's network and a loopback address of its own.
    void enterNamespace() {
        static int shares = 0;
        ++shares;
        address_ = "127." + std::to_string(20 + ::getpid() % 200) + "." + std::to_string(1 + shares % 250) + ".1";
        int ready[2];
        if (::pipe2(ready, O_CLOEXEC) != 0) return;
        const pid_t maker = ::fork();
        if (maker == 0) {
            ::close(ready[0]);
            char made = 0;
            if (::unshare(CLONE_NEWNET) == 0) {
                const int socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
                struct ifreq loopback {};
                std::strcpy(loopback.ifr_name, "lo");
                if (socket >= 0 && ::ioctl(socket, SIOCGIFFLAGS, &loopback) == 0) {
                    loopback.ifr_flags |= IFF_UP;
                    made = ::ioctl(socket, SIOCSIFFLAGS, &loopback) == 0 ? 1 : 0;
                }
            }
            (void)!::write(ready[1], &made, 1);
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            ::pause();  // until the parent has opened the namespace and ends it
            ::_exit(0);
        }
        ::close(ready[1]);
        char made = 0;
        if (maker > 0 && ::read(ready[0], &made, 1) == 1 && made == 1)
            namespace_ = ::open(("/proc/" + std::to_string(maker) + "/ns/net").c_str(), O_RDONLY | O_CLOEXEC);
        ::close(ready[0]);
        if (maker > 0) {
            ::kill(maker, SIGKILL);
            ::waitpid(maker, nullptr, 0);
        }
    }

    // Starts a program in a process group of its own, in the share's network namespace, its output
    // to the file `output`, its input from `input` (else nothing); its id, -1 where it could not.
    pid_t start(const std::vector<std::string>& arguments, const std::string& output, const std::string& input = "/dev/null") const {
        std::vector<char*> argv;
        for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        const int in = ::open(input.c_str(), O_RDONLY | O_CLOEXEC);
        const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        const pid_t parent = ::getpid();
        const pid_t child = in >= 0 && out >= 0 ? ::fork() : -1;
        if (child == 0) {
            ::setpgid(0, 0);
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() != parent) ::_exit(126);
            if (namespace_ >= 0 && ::setns(namespace_, CLONE_NEWNET) != 0) ::_exit(126);
            ::dup2(in, 0);
            ::dup2(out, 1);
            ::dup2(out, 2);
            ::execvp(argv[0], argv.data());
            ::_exit(127);
        }
        if (child > 0) ::setpgid(child, child);
        if (in >= 0) ::close(in);
        if (out >= 0) ::close(out);
        return child;
    }

    // Runs a program to its end, as start() starts it: its exit status, -1 where a signal ended it.
    int run(const std::vector<std::string>& arguments, const std::string& input = "/dev/null") const {
        const pid_t child = start(arguments, work_ + "/commands.txt", input);
        int status = 0;
        if (child <= 0 || ::waitpid(child, &status, 0) != child) return -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Whether the server answers on its port within a minute of probes: far beyond what a server
    // takes to start on a busy machine, and waited out only where it never answers.
    bool answers(int port) const {
        const std::string probe = "exec 3<>/dev/tcp/" + address_ + "/" + std::to_string(port);
        for (int attempt = 0; attempt < 1200; ++attempt) {
            if (run({"bash", "-c", probe}) == 0) return true;
            if (server_.client > 0 && ::waitpid(server_.client, nullptr, WNOHANG) == server_.client) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    // A free port on the share's address, where it shares the host's network.
    int freePort() const {
        if (namespace_ >= 0) return 22;
        const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        struct sockaddr_in at {};
        at.sin_family = AF_INET;
        ::inet_pton(AF_INET, address_.c_str(), &at.sin_addr);
        socklen_t size = sizeof at;
        int port = 0;
        if (socket >= 0 && ::bind(socket, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0 &&
            ::getsockname(socket, reinterpret_cast<sockaddr*>(&at), &size) == 0)
            port = ntohs(at.sin_port);
        if (socket >= 0) ::close(socket);
        return port;
    }

    std::string startSsh() {
        // sshd refuses to start without its privilege separation folder, which the package's boot
        // set-up makes.
        std::filesystem::create_directories("/run/sshd");
        for (const char* key : {"host-key", "user-key"})
            if (run({"ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f", work_ + "/" + key}) != 0)
                return "ssh-keygen could not make a key: " + readAll(work_ + "/commands.txt");
        port_ = freePort();
        if (port_ == 0) return "no free port on " + address_;
        write(work_ + "/sshd_config", "ListenAddress " + address_ + ":" + std::to_string(port_) +
                                          "\nHostKey " + work_ + "/host-key\nAuthorizedKeysFile " + work_ +
                                          "/user-key.pub\nPidFile none\nStrictModes no\nUsePAM no\n"
                                          "PermitRootLogin prohibit-password\nPasswordAuthentication no\n"
                                          "KbdInteractiveAuthentication no\nSubsystem sftp internal-sftp\n");
        server_.output = work_ + "/sshd.txt";
        server_.client = start({"/usr/sbin/sshd", "-D", "-e", "-f", work_ + "/sshd_config"}, server_.output);
        if (server_.client <= 0 || !answers(port_)) return "sshd did not start: " + readAll(server_.output);
        return {};
    }

    std::string startSamba() {
        namespace stdfs = std::filesystem;
        const std::string samba = work_ + "/samba";
        for (const char* folder : {"private", "lock", "state", "cache", "pid", "ncalrpc"})
            stdfs::create_directories(samba + "/" + folder);
        port_ = 445;
        write(samba + "/smb.conf",
              "[global]\nnetbios name = SHARETEST\nworkgroup = WORKGROUP\nserver role = standalone server\n"
              "interfaces = " + address_ + "/8\nbind interfaces only = yes\nsmb ports = 445\n"
              "disable netbios = yes\nserver services = -nbt\nprivate dir = " + samba + "/private\n"
              "lock directory = " + samba + "/lock\nstate directory = " + samba + "/state\ncache directory = " +
              samba + "/cache\npid directory = " + samba + "/pid\nncalrpc dir = " + samba + "/ncalrpc\n"
              "log file = " + samba + "/log.%m\npassdb backend = tdbsam:" + samba + "/private/passdb.tdb\n"
              "load printers = no\nprinting = bsd\nprintcap name = /dev/null\ndisable spoolss = yes\n"
              "map to guest = never\n[share]\npath = " + served() + "\nread only = no\n");
        write(samba + "/password", std::string(kPassword) + "\n" + kPassword + "\n");
        if (run({"smbpasswd", "-c", samba + "/smb.conf", "-a", "-s", "root"}, samba + "/password") != 0)
            return "smbpasswd could not add the share's user: " + readAll(work_ + "/commands.txt");
        server_.output = work_ + "/smbd.txt";
        server_.client = start({"/usr/sbin/smbd", "-F", "--no-process-group", "--debug-stdout", "-s", samba + "/smb.conf"},
                               server_.output);
        if (server_.client <= 0 || !answers(port_)) return "smbd did not start: " + readAll(server_.output);
        // smbnetfs reads its user's .smb folder; gvfs answers the mount's questions from its input.
        write(work_ + "/smb-home/.smb/smb.conf", "[global]\nclient min protocol = SMB2\n");
        write(work_ + "/smb-home/.smb/smbnetfs.conf",
              "auth \"" + address_ + "\" \"root\" \"" + kPassword + "\"\nsmb_query_browsers \"false\"\n");
        write(work_ + "/gvfs-answers", std::string("root\nWORKGROUP\n") + kPassword + "\n");
        write(work_ + "/dbus/services/org.gtk.vfs.Daemon.service",
              "[D-BUS Service]\nName=org.gtk.vfs.Daemon\nExec=/usr/libexec/gvfsd\n");
        // A session bus that starts the daemon alone (no volume monitors, no keyring): the mount
        // point's runtime folder holds the FUSE bridge's mount (gvfs/) and the bus's socket.
        write(work_ + "/dbus/session.conf",
              "<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen><auth>EXTERNAL</auth>"
              "<servicedir>" + work_ + "/dbus/services</servicedir><policy context=\"default\">"
              "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/><allow own=\"*\"/>"
              "</policy></busconfig>\n");
        write(work_ + "/gvfs-session.sh",
              "set -u\nexport XDG_RUNTIME_DIR=\"$1\" HOME=\"$1\" GIO_USE_VOLUME_MONITOR=unix\nchmod 700 \"$1\"\n"
              "exec dbus-run-session --config-file=" + work_ + "/dbus/session.conf -- bash -c '"
              "for attempt in $(seq 50); do gio mount smb://" + address_ + "/share < " + work_ +
              "/gvfs-answers && exec sleep infinity; sleep 0.2; done; exit 1'\n");
        return {};
    }

    static constexpr const char* kPassword = "share-test-password";

    // Whether mount `mount` shows the served folder within `limit`.
    bool shows(int mount, std::chrono::seconds limit) const {
        constexpr long kFuseMagic = 0x65735546;
        const auto end = std::chrono::steady_clock::now() + limit;
        const std::string point = mountPoint(mount);
        while (std::chrono::steady_clock::now() < end) {
            // The share's folder listed: a client may show it before it may be read.
            struct statfs info {};
            const bool mounted = client_ == Client::Gvfs || (::statfs(point.c_str(), &info) == 0 && info.f_type == kFuseMagic);
            if (mounted) {
                std::error_code error;
                std::filesystem::directory_iterator listed(root(mount), error);
                if (!error) return true;
            }
            const pid_t client = mounts_.at(mount).client;
            if (client > 0 && ::waitpid(client, nullptr, WNOHANG) == client) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    // Unmounts mount `mount` and ends its processes.
    void endMount(int mount) {
        Process& client = mounts_.at(mount);
        const std::string point = mountPoint(mount);
        for (const std::string& mounted : {point + "/gvfs", point})
            if (::umount2(mounted.c_str(), 0) != 0) ::umount2(mounted.c_str(), MNT_DETACH);
        end(client);
    }

    // Ends a process and its group: asked, then killed a second later.
    static void end(Process& process) {
        if (process.client <= 0) return;
        ::kill(-process.client, SIGTERM);
        bool gone = false;
        for (int wait = 0; wait < 200 && !gone; ++wait) {
            gone = ::waitpid(process.client, nullptr, WNOHANG) == process.client;
            if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ::kill(-process.client, SIGKILL);
        if (!gone) ::waitpid(process.client, nullptr, 0);
        process.client = -1;
    }

    // Writes a file for this user alone (smbnetfs refuses a password others may read).
    static void write(const std::string& path, const std::string& text) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
        ::chmod(path.c_str(), 0600);
    }
    static std::string readAll(const std::string& path) {
        std::ifstream file(path, std::ios::binary);
        std::ostringstream text;
        text << file.rdbuf();
        return text.str();
    }

    Client client_;
    std::string work_;
    std::string why_;
    int namespace_ = -1;  // the network namespace's descriptor; -1 where none could be made
    std::string address_;
    int port_ = 0;
    Process server_;
    std::vector<Process> mounts_;
};

}  // namespace kestrium::test

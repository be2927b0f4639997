// Documents opened with the desktop's viewer and the children reaped (see
// Children.h); the folder of our executable and the help installed with it.
#include "platform/linux/Children.h"

#include "platform/linux/InstallLayout.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

extern char** environ;

namespace wendrel::plat::lnx {

namespace {

int g_childPipe = -1;  // write end, for the signal handler

void OnChildSignal(int) {
    const int saved = errno;
    const char byte = 0;
    // A full pipe already holds a wake-up; losing this byte loses nothing.
    [[maybe_unused]] const auto n = write(g_childPipe, &byte, 1);
    errno = saved;
}

}  // namespace

bool Children::Init() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    pipeRead_ = Fd(fds[0]);
    pipeWrite_ = Fd(fds[1]);
    g_childPipe = fds[1];
    struct sigaction sa {};
    sa.sa_handler = OnChildSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART | SA_NOCLDSTOP;
    return sigaction(SIGCHLD, &sa, nullptr) == 0;
}

void Children::Reap() {
    char buffer[64];
    while (read(pipeRead_.get(), buffer, sizeof buffer) > 0) {
    }
    // Only our own children: a library in the process may wait for its own.
    std::erase_if(children_, [](pid_t pid) {
        int status = 0;
        const pid_t r = waitpid(pid, &status, WNOHANG);
        return r == pid || (r < 0 && errno == ECHILD);
    });
}

bool Children::OpenDocument(const std::string& verb, const std::string& file) {
    if ((!verb.empty() && verb != "open") || file.empty()) return false;
    // The shell refuses a document that is not there; so do we, rather than
    // leave the viewer to complain later.
    if (access(file.c_str(), R_OK) != 0) return false;

    posix_spawnattr_t attr;
    if (posix_spawnattr_init(&attr) != 0) return false;
    sigset_t none, child;
    sigemptyset(&none);
    sigemptyset(&child);
    sigaddset(&child, SIGCHLD);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &child);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);
    std::string program = "xdg-open";
    std::string path = file;
    char* argv[] = {program.data(), path.data(), nullptr};
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, "xdg-open", nullptr, &attr, argv, environ);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) return false;
    children_.push_back(pid);
    Reap();  // in case it ended before we listed it
    return true;
}

std::string ExecutableDir() {
    std::string path(4096, '\0');
    const ssize_t n = readlink("/proc/self/exe", path.data(), path.size());
    if (n <= 0) return "./";
    path.resize(static_cast<std::size_t>(n));
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

// The pipe is watched only while a child of ours runs: every other wait of
// the loop, one for each wheel notch, is one descriptor lighter.  A byte a
// signal leaves meanwhile is read with the next child's.
int Children::PollFds(pollfd* fds, int room, std::uint64_t) {
    if (room < 1 || children_.empty()) return 0;
    fds[0] = {pipeRead_.get(), POLLIN, 0};
    return 1;
}

void Children::OnWake(const pollfd* fds, int count) {
    if (count > 0 && fds[0].revents) Reap();
}

std::string HelpDocumentFor(std::string_view executableDir) {
    constexpr std::string_view kHelp = "share/wendrel/help/index.html";
    // The parent of the folder, taken from the text: the folder comes from
    // /proc/self/exe, which holds no "." or ".." and no symbolic link.
    std::string_view dir = executableDir;
    if (!dir.empty() && dir.back() == '/') dir.remove_suffix(1);
    const auto slash = dir.rfind('/');
    if (slash == std::string_view::npos) return std::string(executableDir) + "../" + std::string(kHelp);
    return std::string(dir.substr(0, slash + 1)) + std::string(kHelp);
}

}  // namespace wendrel::plat::lnx

// Opening a document with the desktop's viewer, and the children that
// starts: reaped through a SIGCHLD self-pipe that the loop polls, so that
// none is left a zombie and no signal handler does more than write a byte.
#pragma once

#include "platform/linux/EventSource.h"
#include "platform/linux/Fd.h"

#include <sys/types.h>

#include <string>
#include <vector>

namespace wendrel::plat::lnx {

class Children final : public EventSource {
public:
    // False where the pipe or the signal handler cannot be had.
    bool Init();
    // Starts xdg-open on the file with an argument vector: no shell ever
    // parses the file name.  False for a verb other than "open" or a file
    // that cannot be read.
    bool OpenDocument(const std::string& verb, const std::string& file);

    int PollFds(pollfd* fds, int room, std::uint64_t now) override;
    void OnWake(const pollfd* fds, int count) override;

private:
    void Reap();

    Fd pipeRead_, pipeWrite_;
    std::vector<pid_t> children_;
};

// The folder that holds the running executable, with a trailing separator.
std::string ExecutableDir();

}  // namespace wendrel::plat::lnx

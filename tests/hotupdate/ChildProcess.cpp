#include "ChildProcess.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <stdexcept>

namespace {

int g_reportFd = -1;

void WriteAll(int fd, const std::string& text) {
    for (size_t done = 0; done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += static_cast<size_t>(n);
    }
}

std::string ReadAll(int fd) {
    std::string text;
    char chunk[4096];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return text;
        text.append(chunk, static_cast<size_t>(n));
    }
}

[[noreturn]] void RunChild(const ChildProcess::Body& body, int fd) {
    g_reportFd = fd;
    std::string report;
    int code = ChildProcess::kUncaught;
    try {
        code = body(report);
    } catch (const std::exception& e) {
        report += std::string("uncaught: ") + e.what();
    }
    WriteAll(fd, report);
    ::_exit(code);
}

}  // namespace

bool ChildProcess::Outcome::ExitedWith(int code) const {
    return WIFEXITED(status) && WEXITSTATUS(status) == code;
}

std::string ChildProcess::Outcome::Describe() const {
    const std::string how = WIFEXITED(status)     ? "exit " + std::to_string(WEXITSTATUS(status))
                            : WIFSIGNALED(status) ? "signal " + std::to_string(WTERMSIG(status))
                                                  : "status " + std::to_string(status);
    return report.empty() ? how : how + ": " + report;
}

ChildProcess::Outcome ChildProcess::Run(const Body& body) {
    int fds[2];
    if (::pipe(fds) != 0) throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
    std::fflush(nullptr);  // or the child's copy of the buffers could come out again
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
    if (pid == 0) {
        ::close(fds[0]);
        RunChild(body, fds[1]);
    }
    ::close(fds[1]);
    Outcome outcome;
    outcome.report = ReadAll(fds[0]);
    ::close(fds[0]);
    while (::waitpid(pid, &outcome.status, 0) < 0) {
        if (errno != EINTR)
            throw std::runtime_error(std::string("waitpid: ") + std::strerror(errno));
    }
    return outcome;
}

int ChildProcess::ReportFd() {
    return g_reportFd;
}

int ChildProcess::ThreadCount() {
    int count = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator("/proc/self/task"))
        ++count;
    return count;
}

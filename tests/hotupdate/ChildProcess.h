#pragma once
// Runs a piece of a test in a forked child, so that it can be stopped dead
// (as a crash or a power cut stops the game) or start from a clean process
// (as a restart does). The child ends with _exit: nothing of the parent's
// (buffers, test teardown, leak checks) runs twice.
//
// Fork only from a single-threaded parent: a child of a process with other
// threads inherits their locks but not the threads that would release them.
#include <functional>
#include <string>

class ChildProcess {
public:
    // How the child ended and what it wrote to its report.
    struct Outcome {
        int status = 0;  // as waitpid gives it
        std::string report;

        bool ExitedWith(int code) const;
        // "exit 3", "signal 11", followed by the report.
        std::string Describe() const;
    };

    // The body's answer becomes the child's exit code. A std::exception
    // leaving the body ends the child with kUncaught and its message in the
    // report.
    using Body = std::function<int(std::string& report)>;
    static Outcome Run(const Body& body);

    // The child's own report descriptor while it runs, for code that must
    // write to it on its way out (an _exit from deep inside a step); -1 in
    // the parent.
    static int ReportFd();

    // Threads of the calling process, the calling one included.
    static int ThreadCount();

    static constexpr int kUncaught = 120;
};

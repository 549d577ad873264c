// Killing a process in the middle of its work, for the tests of what a crash leaves.
#pragma once
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>

namespace killloop {

// How many kills a test makes: ORVEX_KILL_ROUNDS when set, else its own count.
inline int rounds(int fallback) {
    const char* value = std::getenv("ORVEX_KILL_ROUNDS");
    return value && std::atoi(value) > 0 ? std::atoi(value) : fallback;
}

// Runs work() in a child process (it should not return) until wait() returns here, then
// kills the child with SIGKILL. True when the child died by that signal.
inline bool killDuring(const std::function<void()>& work, const std::function<void()>& wait) {
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0) return false;
    if (child == 0) {
        work();
        _exit(127);
    }
    wait();
    int status = 0;
    return ::kill(child, SIGKILL) == 0 && ::waitpid(child, &status, 0) == child && WIFSIGNALED(status) &&
           WTERMSIG(status) == SIGKILL;
}

}  // namespace killloop

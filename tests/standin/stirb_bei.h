#pragma once
// Ends a program at a step of storing, as a kill would: the work runs in a
// child process that kills itself when the stand-in reports the step.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "zettory/standin/durable_files.h"

namespace zt::test {

// Runs arbeit in a child that dies at the step; true when it died there.
inline bool stirbBei(const std::string& schritt, const std::function<void()>& arbeit) {
    pid_t pid = ::fork();
    if (pid < 0) return false;
    if (pid == 0) {
        standin::setStepObserver([schritt](std::string_view s) {
            if (s == schritt) ::kill(::getpid(), SIGKILL);
        });
        try {
            arbeit();
        } catch (...) {
        }
        ::_exit(0);  // the step never came
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

}  // namespace zt::test

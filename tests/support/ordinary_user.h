// Runs a check as an ordinary user: the superuser opens any file, so permission faults can only
// be seen by someone else.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <functional>

// The body's result, run in a child process that has given up root (as "nobody") when the tests
// run as root; -1 when the child could not run. The files it touches must be reachable by
// others (the scratch directory made 0755).
inline int AsOrdinaryUser(const std::function<int()>& body) {
    pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(255);
        _exit(body());
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status) == 255 ? -1 : WEXITSTATUS(status);
}

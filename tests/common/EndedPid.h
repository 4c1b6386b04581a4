#pragma once
// A process id that no process has now (a child that ended), for lists and
// locks left by a program that is gone.
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

inline pid_t EndedPid()
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

#pragma once
// A program the console starts for the gate or the ssh client: run with an
// argument list (no shell reads it), standard input on /dev/null, handed no
// descriptor but the three, with the signals the console ignores back at
// their defaults, and the environment given.

#include <sys/types.h>

#include <string>
#include <vector>

struct ChildStart {
    std::vector<std::string> arguments; // arguments[0] is looked up in PATH when it has no '/'
    std::vector<std::string> environment;
    int output = 1;        // the descriptor the child gets as its standard output
    int error = 2;         // and as its standard error
    bool ownGroup = false; // a process group of its own, stopped as a whole
};

// A pipe closed on exec, whose ends close when it goes.
class ChildPipe {
public:
    ChildPipe() = default;
    ~ChildPipe();
    ChildPipe(const ChildPipe&) = delete;
    ChildPipe& operator=(const ChildPipe&) = delete;
    // False with errno set when no pipe could be made.
    bool Open();
    // The parent keeps only the reading end once the child has the other.
    void CloseWriting();
    int Reading() const { return m_fds[0]; }
    int Writing() const { return m_fds[1]; }

private:
    int m_fds[2] = {-1, -1};
};

// The child's process id, or -1 with the errno of the failure in *failure.
pid_t StartChild(const ChildStart& start, int* failure);

// This process's environment without the variables named.
std::vector<std::string> EnvironmentWithout(const std::vector<std::string>& names);

// Waits for the child; its exit status, 128 + the signal that ended it, or -1
// when it cannot be waited for.
int WaitForChild(pid_t child);

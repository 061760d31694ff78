#pragma once
// Runs one command for one file, as the copy and fetch commands are run:
// the words as they are, with no shell between, standard input closed, its
// output to the log line by line, the job system's variables kept out of
// its environment, signal defaults reset, in a process group of its own,
// which is stopped as a whole on a time-out or cancel and when the command
// ends, and reaped so that its group's number cannot be reused meanwhile.

#include <string>
#include <vector>

#include "jobs/copy_procedure.h"

// words[0] is found on PATH unless it holds a '/'; path names the file the
// command runs for, in the log and the messages. Its exit status, or 128 +
// the signal that ended it. Raises JobCancelled when it was stopped for a
// cancel or its time limit, JobError when it could not be started.
int RunCommandWords(const std::vector<std::string>& words, const std::string& path, int timeoutSeconds,
                    CopyContext& context);

/*
 * Builds JobError texts from a system error number, read from errno unless given.
 */
#include "jobs/joberror.h"

#include <cerrno>
#include <cstring>

JobError JobError::FromErrno(const std::string& text) { return FromErrno(text, errno); }

JobError JobError::FromErrno(const std::string& text, int error)
{
    return JobError(text + ": " + std::strerror(error) + ".");
}

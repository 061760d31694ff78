#pragma once
// What the runner raises when a step fails: a text that says what
// happened (with the system's reason) and what to do. Also the small
// owner of a file descriptor that every part of the runner uses.

#include <unistd.h>

#include <cstddef>
#include <stdexcept>
#include <string>

// Files are read and written in pieces of this size; a cancel request is
// seen between two of them.
constexpr size_t kCopyChunk = 1 << 20;

class JobError : public std::runtime_error {
public:
    explicit JobError(const std::string& text) : std::runtime_error(text) {}
    // text, then ": " and the text of errno as it is now.
    static JobError FromErrno(const std::string& text);
    static JobError FromErrno(const std::string& text, int error);
};

class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor() { Reset(); }
    FileDescriptor(FileDescriptor&& other) noexcept : m_fd(other.Release()) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept
    {
        if (this != &other) {
            Reset();
            m_fd = other.Release();
        }
        return *this;
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    explicit operator bool() const { return m_fd >= 0; }
    int Get() const { return m_fd; }
    int Release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }
    void Reset()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }
    // Closes now and says whether the close itself succeeded (on some file
    // systems a failed write is only reported here).
    bool Close()
    {
        const int fd = Release();
        return fd < 0 || ::close(fd) == 0;
    }

private:
    int m_fd = -1;
};

#pragma once
// SHA-256 of bytes as they stream past, and of a whole file, as the
// lower-case hexadecimal text that sha256sum prints.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

struct evp_md_ctx_st;

class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void Update(const void* data, size_t size);
    // The digest of everything given so far; the hash starts again empty.
    std::string HexDigest();

private:
    evp_md_ctx_st* m_context;
};

// Reads the file at path from start to end; raises JobError naming the
// file and the system's reason when it cannot be read. bytes, when given,
// gets the length of what was hashed.
std::string Sha256OfFile(const std::string& path, std::uint64_t* bytes = nullptr);
// The same for a file already open (at its start), path only for the message.
std::string Sha256OfOpenFile(int fd, const std::string& path, std::uint64_t* bytes = nullptr);
std::string Sha256OfBytes(std::string_view bytes);

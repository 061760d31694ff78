/*
 * Hashes bytes with OpenSSL's EVP interface and gives the digest as hexadecimal text. The path
 * version opens the file and hands its descriptor to the open-file version, which feeds one Sha256
 * a chunk at a time; bytes in memory go through in a single update. A read error raises a
 * JobError, an OpenSSL failure std::bad_alloc.
 */
#include "jobs/sha256.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <vector>

#include "jobs/joberror.h"

namespace {

void Check(int ok)
{
    // Only an allocation failure inside the library can get here.
    if (ok != 1)
        throw std::bad_alloc();
}

} // namespace

Sha256::Sha256() : m_context(EVP_MD_CTX_new())
{
    if (!m_context)
        throw std::bad_alloc();
    Check(EVP_DigestInit_ex(m_context, EVP_sha256(), nullptr));
}

Sha256::~Sha256() { EVP_MD_CTX_free(m_context); }

void Sha256::Update(const void* data, size_t size) { Check(EVP_DigestUpdate(m_context, data, size)); }

std::string Sha256::HexDigest()
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    Check(EVP_DigestFinal_ex(m_context, digest, &length));
    // Finalizing ends the context's use, so it is initialized again for the next Update.
    Check(EVP_DigestInit_ex(m_context, EVP_sha256(), nullptr));
    static const char hex[] = "0123456789abcdef";
    std::string text;
    text.reserve(length * 2);
    for (unsigned int i = 0; i < length; ++i) {
        // High half first: the byte 0x3a becomes "3a", and 0x05 keeps its leading zero as "05".
        text += hex[digest[i] >> 4];
        text += hex[digest[i] & 15];
    }
    return text;
}

std::string Sha256OfFile(const std::string& path, std::uint64_t* bytes)
{
    const FileDescriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file)
        throw JobError::FromErrno("The file '" + path + "' cannot be read");
    return Sha256OfOpenFile(file.Get(), path, bytes);
}

std::string Sha256OfOpenFile(int fd, const std::string& path, std::uint64_t* bytes)
{
    std::uint64_t length = 0;
    Sha256 hash;
    std::vector<char> buffer(kCopyChunk);
    for (;;) {
        const ssize_t got = read(fd, buffer.data(), buffer.size());
        // A signal interrupted the read before any byte came; nothing is lost by asking again.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throw JobError::FromErrno("The file '" + path + "' could not be read to the end");
        if (got == 0)
            break;
        hash.Update(buffer.data(), static_cast<size_t>(got));
        length += static_cast<std::uint64_t>(got);
    }
    // Set after the last read, so a failure leaves the caller's value as it was.
    if (bytes)
        *bytes = length;
    return hash.HexDigest();
}

std::string Sha256OfBytes(std::string_view bytes)
{
    Sha256 hash;
    hash.Update(bytes.data(), bytes.size());
    return hash.HexDigest();
}

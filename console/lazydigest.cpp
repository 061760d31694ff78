/*
 * Works out SHA-256 digests through two OpenSSL functions looked up at run time, so nothing here
 * needs libcrypto at link time. The first digest fills one shared record with either the function
 * pointers or a problem text. Sha256Hex tests the problem text before it calls through the
 * pointers.
 */
#include "console/lazydigest.h"

#include <dlfcn.h>
#include <openssl/evp.h>

#include <mutex>
#include <stdexcept>

namespace {

struct Crypto {
    // decltype takes just the type of the function, which makes no link-time reference to it.
    decltype(&EVP_Digest) digest = nullptr;
    decltype(&EVP_sha256) sha256 = nullptr;
    std::string problem;
};

const Crypto& LoadCrypto()
{
    static Crypto crypto;
    static std::once_flag loaded;
    // A failed load is remembered too: later digests raise the same problem without trying the
    // library again.
    std::call_once(loaded, [] {
        // Kept loaded for the rest of the run, as a linked library would be.
        void* library = ::dlopen("libcrypto.so.3", RTLD_LAZY | RTLD_LOCAL);
        if (library) {
            crypto.digest = reinterpret_cast<decltype(&EVP_Digest)>(::dlsym(library, "EVP_Digest"));
            crypto.sha256 = reinterpret_cast<decltype(&EVP_sha256)>(::dlsym(library, "EVP_sha256"));
        }
        if (!crypto.digest || !crypto.sha256)
            crypto.problem = std::string("the system's crypto library (libcrypto.so.3) cannot be used: ") +
                             (library ? "it lacks EVP_Digest or EVP_sha256" : ::dlerror()) +
                             ". Install the package libssl3.";
    });
    return crypto;
}

} // namespace

std::string Sha256Hex(std::string_view bytes)
{
    const Crypto& crypto = LoadCrypto();
    if (!crypto.problem.empty())
        throw std::runtime_error("A SHA-256 cannot be worked out: " + crypto.problem);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (!crypto.digest(bytes.data(), bytes.size(), digest, &size, crypto.sha256(), nullptr))
        throw std::runtime_error("The crypto library could not work out a SHA-256.");
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(2 * size);
    // The high four bits go first: byte 0x3A becomes "3" then "a".
    for (unsigned int i = 0; i < size; ++i)
        hex.append({kHex[digest[i] >> 4], kHex[digest[i] & 15]});
    return hex;
}

// libcrypto's digests, for the job runner's verification of copies.

#include <openssl/evp.h>

#include "lazylibs/lazylibrary.h"

namespace {
// The file and its package have different names here: a missing libcrypto.so.3 is reported with
// the advice to install libssl3.
constexpr lazylib::Library kCrypto{"libcrypto.so.3", "libssl3"};
}

// EVP_sha256 is bound through the same handle as the context functions, so the digest and the
// context come from one libcrypto.
SORV_LAZY_FUNCTION(kCrypto, int, EVP_DigestFinal_ex, (EVP_MD_CTX * c, unsigned char* md, unsigned int* s), (c, md, s))
SORV_LAZY_FUNCTION(kCrypto, int, EVP_DigestInit_ex, (EVP_MD_CTX * c, const EVP_MD* t, ENGINE* e), (c, t, e))
SORV_LAZY_FUNCTION(kCrypto, int, EVP_DigestUpdate, (EVP_MD_CTX * c, const void* d, size_t n), (c, d, n))
SORV_LAZY_FUNCTION(kCrypto, void, EVP_MD_CTX_free, (EVP_MD_CTX * c), (c))
SORV_LAZY_FUNCTION(kCrypto, EVP_MD_CTX*, EVP_MD_CTX_new, (void), ())
SORV_LAZY_FUNCTION(kCrypto, const EVP_MD*, EVP_sha256, (void), ())

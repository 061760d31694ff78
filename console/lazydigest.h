#pragma once
// A SHA-256 digest from the system's crypto library, loaded the first time
// one is asked for: few console runs need one, and loading the library
// costs more than all the rest of the console's start.

#include <string>
#include <string_view>

// The digest of bytes as lower-case hex. Raises std::runtime_error, saying
// what to install, when the library cannot be loaded.
std::string Sha256Hex(std::string_view bytes);

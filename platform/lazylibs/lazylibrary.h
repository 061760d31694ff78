#pragma once
// Calls into a system library that most runs never need, bound on first
// use. Linked, such a library (and every library it links) is loaded and
// relocated at each start of a program, which costs more than the rest of
// the console's start; here it is opened the first time one of its
// functions is called.
//
// A forwarding function has the library's own name and declaration and is
// hidden in the library that calls it, so nothing else binds to it:
//
//   SORV_LAZY_FUNCTION(kArchive, int, archive_write_free, (struct archive* a), (a))

namespace lazylib {

struct Library {
    const char* soname;
    const char* package; // the Debian package that holds it, for the message
};

// The address of name in library, opened on first use and kept open.
// Raises std::runtime_error naming the package to install when the library
// or the name cannot be found.
void* Symbol(const Library& library, const char* name);

} // namespace lazylib

#define SORV_LAZY_FUNCTION(library, result, name, parameters, arguments)                                       \
    extern "C" result name parameters                                                                          \
    {                                                                                                           \
        static const auto target = reinterpret_cast<decltype(&name)>(lazylib::Symbol(library, #name));         \
        return target arguments;                                                                               \
    }

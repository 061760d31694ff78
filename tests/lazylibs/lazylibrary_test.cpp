// A library bound on first use: the real function is reached, and a library
// or name that is not there is reported with the package to install.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "lazylibs/lazylibrary.h"

namespace {

constexpr lazylib::Library kMath{"libm.so.6", "libc6"};
constexpr lazylib::Library kMissing{"libsorv-not-there.so.1", "sorv-not-there"};

std::string Refusal(const lazylib::Library& library, const char* name)
{
    try {
        lazylib::Symbol(library, name);
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return {};
}

TEST(LazyLibrary, ReachesTheRealFunctionAndSaysWhatToInstallWhenItCannot)
{
    using Cos = double (*)(double);
    EXPECT_EQ(reinterpret_cast<Cos>(lazylib::Symbol(kMath, "cos"))(0.0), 1.0);
    EXPECT_EQ(lazylib::Symbol(kMath, "cos"), lazylib::Symbol(kMath, "cos"));

    const std::string missing = Refusal(kMissing, "anything");
    EXPECT_NE(missing.find("libsorv-not-there.so.1 cannot be loaded"), std::string::npos) << missing;
    EXPECT_NE(missing.find("Install the package sorv-not-there."), std::string::npos) << missing;
    const std::string unnamed = Refusal(kMath, "sorv_no_such_function");
    EXPECT_NE(unnamed.find("has no sorv_no_such_function"), std::string::npos) << unnamed;
}

} // namespace

// The one converter every boundary uses: the text of whatever was thrown,
// from either root or neither.

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "toolkit/exceptions.h"
#include "toolkit/failure_text.h"
#include "toolkit/file.h"

namespace {

// Asks for the text inside the catch block, because the exception counts as current only while its
// handler runs. Catching everything lets a case throw a plain int too.
std::string TextOf(const std::function<void()>& thrower)
{
    try {
        thrower();
    } catch (...) {
        return CurrentFailureText();
    }
    return "nothing was thrown";
}

TEST(CurrentFailureText, TellsEachRootAndWhatIsOfNeither)
{
    struct Case {
        const char* what;
        std::function<void()> thrower;
        const char* text;
    };
    // The file case passes error number 2, ENOENT, whose system text ends the expected sentence.
    const Case cases[] = {
        {.what = "the session's",
         .thrower = [] { throw COleDispatchException(CString("The group is in use.")); },
         .text = "The group is in use."},
        {.what = "the session's, without a description",
         .thrower = [] { throw COleDispatchException(CString()); },
         .text = "An error of kind COleDispatchException occurred."},
        {.what = "another of the toolkit's",
         .thrower = [] { throw CFileException(CFileException::fileNotFound, 2, CString("/x")); },
         .text = "The file /x could not be used: No such file or directory."},
        {.what = "a standard one",
         .thrower = [] { throw std::out_of_range("index 7 is past the end"); },
         .text = "index 7 is past the end"},
        {.what = "of neither root", .thrower = [] { throw 42; }, .text = "A failure of an unknown kind occurred"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // rfind with position 0 can match only at the start, so this is a prefix test and words
        // after the expected text are allowed. The thrower runs a second time only to explain a
        // failure.
        EXPECT_EQ(TextOf(c.thrower).rfind(c.text, 0), 0u) << TextOf(c.thrower);
    }
    // No handler is active here, so there is no exception to rethrow.
    EXPECT_EQ(CurrentFailureText(), "A failure was reported, but none was being handled.");
}

} // namespace

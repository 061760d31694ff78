#include "toolkit/failure_text.h"

#include <exception>

#include "toolkit/exceptions.h"

std::string CurrentFailureText()
{
    // Rethrowing with nothing in hand would end the program.
    if (!std::current_exception())
        return "A failure was reported, but none was being handled.";
    try {
        throw;
    } catch (const CException& failure) {
        const std::string text = failure.GetErrorMessage().str();
        // The base's own text names the class, so it is never empty.
        return text.empty() ? failure.CException::GetErrorMessage().str() : text;
    } catch (const std::exception& failure) {
        const std::string text = failure.what();
        return text.empty() ? std::string("A failure occurred that gave no description.") : text;
    } catch (...) {
        return "A failure of an unknown kind occurred; it gave no description.";
    }
}

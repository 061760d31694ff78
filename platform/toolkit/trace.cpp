#include "toolkit/trace.h"

#include <cstdarg>
#include <cstdio>
#include <string>

namespace {

AfxTraceSink& Sink()
{
    static AfxTraceSink sink;
    return sink;
}

} // namespace

AfxTraceSink AfxSetTraceSink(AfxTraceSink sink)
{
    AfxTraceSink previous = std::move(Sink());
    Sink() = std::move(sink);
    return previous;
}

void AfxTraceText(std::string_view text)
{
    if (const AfxTraceSink& sink = Sink()) {
        sink(text);
        return;
    }
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

void AfxTrace(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (length < 0) {
        va_end(args);
        AfxTraceText("trace: the format could not be expanded\n");
        return;
    }
    std::string buffer(static_cast<size_t>(length) + 1, '\0');
    std::vsnprintf(buffer.data(), buffer.size(), format, args);
    va_end(args);
    buffer.resize(static_cast<size_t>(length));
    AfxTraceText(buffer);
}

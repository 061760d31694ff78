/*
 * Formats printf-style messages and hands the finished text to one process-wide sink, or writes
 * and flushes it to standard error while that sink is empty. AfxTrace passes its arguments to
 * AfxTraceV, which expands them and calls AfxTraceText.
 */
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

void AfxTraceV(const char* format, va_list args)
{
    // Measuring consumes a va_list, so it runs on a copy and leaves args for the real expansion.
    va_list copy;
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (length < 0) {
        AfxTraceText("trace: the format could not be expanded\n");
        return;
    }
    // One byte extra for the terminator vsnprintf writes; the resize drops it again.
    std::string buffer(static_cast<size_t>(length) + 1, '\0');
    std::vsnprintf(buffer.data(), buffer.size(), format, args);
    buffer.resize(static_cast<size_t>(length));
    AfxTraceText(buffer);
}

void AfxTrace(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    AfxTraceV(format, args);
    va_end(args);
}

#pragma once
// The process's trace: one sink for the toolkit and the console's
// libraries. Standard error unless the host sets a sink.

#include <cstdarg>
#include <functional>
#include <string_view>

using AfxTraceSink = std::function<void(std::string_view)>;

// Installs sink (an empty function restores standard error); returns the previous one.
AfxTraceSink AfxSetTraceSink(AfxTraceSink sink);
void AfxTraceText(std::string_view text);
// printf-style trace.
void AfxTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));
void AfxTraceV(const char* format, va_list args) __attribute__((format(printf, 1, 0)));

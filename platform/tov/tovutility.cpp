#include "tov/tovutility.h"

#include "toolkit/trace.h"

#include <unistd.h>

#include <cctype>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

int TovUtility::TStrToInt(const char* text)
{
    if (!text)
        return 0;
    const char* p = text;
    while (std::isspace(static_cast<unsigned char>(*p)))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    long long value = 0;
    const long long limit = negative ? -static_cast<long long>(INT_MIN) : INT_MAX;
    for (; std::isdigit(static_cast<unsigned char>(*p)); ++p) {
        if (value < limit)
            value = std::min(limit, value * 10 + (*p - '0'));
    }
    return static_cast<int>(negative ? -value : value);
}

CString TovUtility::GetZunderHome()
{
    if (const char* home = std::getenv("ZUNDER_HOME"); home && *home) {
        std::string text = home;
        while (text.size() > 1 && text.back() == '/')
            text.pop_back();
        return CString(text);
    }
    std::error_code error;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return CString(".");
    // <home>/bin/<program>
    return CString(exe.parent_path().parent_path().string());
}

HINSTANCE TovUtility::RegisterResource(const char* name)
{
    const std::string moduleName = name ? name : "";
    const std::string folder = GetZunderHome().str() + "/res/" + moduleName;
    try {
        if (moduleName.empty() || moduleName.find('/') != std::string::npos)
            throw std::runtime_error("a module name is a plain, non-empty folder name");
        return AfxRegisterResourceModule(ResourceModule::Open(folder, moduleName));
    } catch (const std::exception& error) {
        ZunTrace("Resource module %s not found in %s: %s\n", moduleName.c_str(), folder.c_str(), error.what());
    } catch (...) {
        ZunTrace("Resource module %s not found in %s: unknown error\n", moduleName.c_str(), folder.c_str());
    }
    return nullptr;
}

ZunTraceSink ZunSetTraceSink(ZunTraceSink sink) { return AfxSetTraceSink(std::move(sink)); }

void ZunTrace(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    AfxTraceV(format, args);
    va_end(args);
}

void ZunAssertFailedLine(const char* source, int line)
{
    ZunTrace("Assertion failed: %s, line %d\n", source ? source : "(unknown source)", line);
}

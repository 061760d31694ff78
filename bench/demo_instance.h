#pragma once
// The benchmarks' demo instance: made in a temporary folder of the process,
// with a session on it, and removed afterwards.

#include <unistd.h>

#include <filesystem>
#include <string>

#include "lumsql/comazses.h"

struct BenchInstance {
    BenchInstance()
        : folder(std::filesystem::temp_directory_path() / ("sorv-bench-" + std::to_string(::getpid()))),
          session(LumRepository::LoadFromHome(), LumInstance::CreateDemo((folder / "DEMO").string(), "DEMO"))
    {
    }
    ~BenchInstance()
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    std::filesystem::path folder;
    CoMazSes session;
};

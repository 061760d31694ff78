#pragma once
// Fills a new dictionary with a demo instance of the given shape and creates
// its datafiles: the small demo the console starts with, or a big generated
// one for trying scale. Runs inside the caller's transaction.

#include <string>

#include "lumsql/luminstance.h"

namespace lumdb {

class StatementCache;

// The datafiles are made below buildFolder and recorded below instanceFolder,
// where they will be used (the two differ while a new instance is built
// beside the one it replaces).
void GenerateDemo(StatementCache& statements, const std::string& buildFolder, const std::string& instanceFolder,
                  const std::string& name, const LumInstance::DemoShape& shape);

} // namespace lumdb

#pragma once
// The one rule for names that enter the console: a name is one line of text,
// so it holds no control character (tab, line break, escape, delete...). The
// objects, the console's commands and the instance all ask this, so a name
// one of them takes is never refused by another.

#include <string_view>

bool DruIsUsableName(std::string_view name);

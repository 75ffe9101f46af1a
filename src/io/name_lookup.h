// How a name given by the user is found when no file has it exactly: a DOS user types names
// in any case.
#pragma once

#include <string>

namespace kivra {

// The last name of path looked for in its directory without regard to case: its uppercased
// form first, else the one entry that equals it when both are uppercased. Empty when there is
// no such entry, or several and none of them the uppercased form; several sets *several.
std::string FindWithoutCase(const std::string& path, bool* several = nullptr);

}  // namespace kivra

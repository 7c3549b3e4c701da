#pragma once
#include <string>

namespace vexa::platform {

// The full path of the running program (the target of /proc/self/exe);
// empty when it cannot be read.
std::string ProgramPath();

}  // namespace vexa::platform

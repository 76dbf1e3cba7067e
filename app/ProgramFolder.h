// Where the program's files live.
#pragma once

#include "core/CString.h"

namespace zavo {

// The program's folder as a platform path ending in a backslash (the module
// path up to its last backslash); empty when the module path is unknown.
CString ProgramFolder();

}  // namespace zavo

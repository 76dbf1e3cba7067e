// Inside the platform layer: conversions between the platform's paths
// ("\dir\file", relative to the program folder) and this system's paths,
// and between UTF-16 and UTF-8 text.
#pragma once

#include <string>

#include "platform/runtime/Types.h"

namespace platform {

std::string Utf8FromWide(LPCWSTR text);
std::u16string WideFromUtf8(const std::string& text);

// The host path of a platform path: backslashes become slashes and a
// relative path is taken from the program folder.
std::string HostPath(LPCWSTR path);
// The platform form of an absolute host path.
std::u16string PlatformPath(const std::string& hostPath);

// The executable's absolute host path.
std::string ExecutablePath();
// The program folder (ZAVO_HOME or the executable's folder), as a host path
// without a trailing slash.
std::string ProgramFolder();

}  // namespace platform

// The program's own path, dynamic libraries and the numbered resources a
// module carries.
//
// The program folder is the folder of the executable, unless the
// ZAVO_HOME environment variable names another one: then the program
// behaves as if it ran from there (its settings, history and data folders
// are looked up there), which lets tests and several accounts keep their
// own folders.
#pragma once

#include "platform/runtime/ResourceTable.h"
#include "platform/runtime/Types.h"

// GetModuleFileNameW(null, ...) gives the program's path in the
// platform's form ("\work\build\bin\zavo"): the program folder, a
// backslash and the executable's name. For a library handle it gives the
// library's path. Returns the number of units written without the zero,
// or 0 on failure; a path that does not fit is cut to size - 1 units and
// ERROR_INSUFFICIENT_BUFFER is set.
DWORD GetModuleFileNameW(HMODULE module, LPWSTR path, DWORD size);

// Loads a dynamic library. Paths name libraries as the handheld platform
// does, "Li\English\English.dll"; a name ending in ".dll" is mapped to this
// system's naming, "Li/English/libEnglish.so". Loading the same library
// twice gives the same handle; each load needs its FreeLibrary.
HMODULE LoadLibraryW(LPCWSTR path);
BOOL FreeLibrary(HMODULE module);
// Address of an exported function or data item of the library.
void* GetProcAddressW(HMODULE module, LPCWSTR name);
// The program module (null name) or an already loaded library.
HMODULE GetModuleHandleW(LPCWSTR name);

// Copies string resource `id` of `module` into `buffer`, at most
// `bufferSize` - 1 units and a zero unit; returns the number of units
// copied without the zero, 0 if the module has no such string.
int LoadStringW(HINSTANCE module, UINT id, LPWSTR buffer, int bufferSize);

/*
 * Finds the program's folder by taking the running module's full path and cutting it just after
 * its last backslash.
 */
#include "app/ProgramFolder.h"

#include "platform/Win32.h"

namespace zavo {

CString ProgramFolder() {
    WCHAR path[MAX_PATH];
    DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return CString();
    while (length > 0 && path[length - 1] != u'\\') --length;
    path[length] = 0;
    return CString(path);
}

}  // namespace zavo

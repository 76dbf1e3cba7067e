/*
 * Maps the platform's module calls onto dlopen and dlsym. A table keyed by host library path holds
 * one counted ModuleTag per loaded library, and the program itself is a fixed tag over the global
 * symbol scope. LoadLibraryW, GetModuleHandleW and FreeLibrary add, find and release tags under
 * the table's mutex, and calls given a library handle check it against the table first, so a
 * released handle fails with ERROR_INVALID_HANDLE. Resource lookups go from a module to its
 * exported table function, accepted only when the module itself defines it; LoadStringW then
 * binary-searches that table's strings.
 */
#include "platform/runtime/Modules.h"

#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <string>

#include "platform/runtime/CodePage.h"
#include "platform/runtime/Paths.h"

struct ModuleTag {
    void* library;     // dlopen handle; for the program, the global scope
    std::string path;  // host path; empty for the program
    int loads;
};

namespace {

// The program tag is built once with the table; it starts at one load, is never in byPath and
// FreeLibrary refuses it.
struct ModuleTable {
    std::mutex lock;
    std::map<std::string, ModuleTag*> byPath;
    ModuleTag program{dlopen(nullptr, RTLD_NOW), std::string(), 1};
};

ModuleTable& Table() {
    static ModuleTable* table = new ModuleTable;  // modules stay listed until the process ends
    return *table;
}

// Linear scan over the listed tags; every caller shown holds table.lock while calling it.
bool IsLoaded(ModuleTag* module) {
    ModuleTable& table = Table();
    if (module == &table.program) return true;
    for (auto& entry : table.byPath)
        if (entry.second == module) return true;
    return false;
}

// "dir/Name.dll" becomes "dir/libName.so": libraries carry the platform's
// names in settings and code, and this system's names on disk.
std::string HostLibraryPath(LPCWSTR path) {
    // HostPath always gives an absolute path, so a slash is found: "Li\English\English.dll"
    // becomes "<folder>/Li/English/English.dll", split into "<folder>/Li/English/" and
    // "English.dll".
    std::string host = platform::HostPath(path);
    size_t slash = host.rfind('/');
    std::string folder = host.substr(0, slash + 1), name = host.substr(slash + 1);
    // The size test leaves a bare ".dll" alone, and the lowered extension makes "X.DLL" map to
    // "libX.so" as well.
    if (name.size() > 4) {
        std::string extension = name.substr(name.size() - 4);
        std::transform(extension.begin(), extension.end(), extension.begin(), ::tolower);
        if (extension == ".dll") name = "lib" + name.substr(0, name.size() - 4) + ".so";
    }
    return folder + name;
}

}  // namespace

DWORD GetModuleFileNameW(HMODULE module, LPWSTR path, DWORD size) {
    if (!path || size == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::u16string name;
    // The executable's own name, slash included, is appended to the program folder, so with
    // ZAVO_HOME set the path points into that folder rather than the executable's.
    if (!module || module == &Table().program) {
        std::string executable = platform::ExecutablePath();
        if (executable.empty()) {
            SetLastError(ERROR_FILE_NOT_FOUND);
            return 0;
        }
        name = platform::PlatformPath(platform::ProgramFolder() + executable.substr(executable.rfind('/')));
    } else {
        std::lock_guard<std::mutex> guard(Table().lock);
        if (!IsLoaded(module)) {
            SetLastError(ERROR_INVALID_HANDLE);
            return 0;
        }
        name = platform::PlatformPath(module->path);
    }
    DWORD length = static_cast<DWORD>(name.size());
    // Example: size 10 and a 15-unit name copy 9 units, put the zero at path[9] and return 9.
    if (length >= size) {
        name.copy(path, size - 1);
        path[size - 1] = 0;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size - 1;
    }
    name.copy(path, length);
    path[length] = 0;
    return length;
}

HMODULE LoadLibraryW(LPCWSTR path) {
    if (!path || !*path) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::string host = HostLibraryPath(path);
    ModuleTable& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    // Keys are host path strings, so a second load of the same spelling only raises the count;
    // another spelling of the same file gets its own tag.
    auto found = table.byPath.find(host);
    if (found != table.byPath.end()) {
        ++found->second->loads;
        return found->second;
    }
    // RTLD_LOCAL keeps the library's symbols out of the global scope, so they are reached through
    // its own handle, not the program's.
    void* library = dlopen(host.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    auto* module = new ModuleTag{library, host, 1};
    table.byPath.emplace(host, module);
    return module;
}

BOOL FreeLibrary(HMODULE module) {
    ModuleTable& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    if (!module || module == &table.program || !IsLoaded(module)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // The last release removes the tag from the table before deleting it, so the handle fails
    // IsLoaded afterwards.
    if (--module->loads == 0) {
        table.byPath.erase(module->path);
        dlclose(module->library);
        delete module;
    }
    return TRUE;
}

void* GetProcAddressW(HMODULE module, LPCWSTR name) {
    if (!name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::string symbol = platform::Utf8FromWide(name);
    ModuleTable& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    // A null handle searches the program's global scope.
    if (!module) module = &table.program;
    if (!IsLoaded(module)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    void* address = dlsym(module->library, symbol.c_str());
    if (!address) SetLastError(ERROR_PROC_NOT_FOUND);
    return address;
}

HMODULE GetModuleHandleW(LPCWSTR name) {
    ModuleTable& table = Table();
    // A null name needs no lock: the program tag lives as long as the table.
    if (!name) return &table.program;
    std::string host = HostLibraryPath(name);
    std::lock_guard<std::mutex> guard(table.lock);
    auto found = table.byPath.find(host);
    if (found != table.byPath.end()) return found->second;
    // A library the program links against was loaded by the dynamic linker,
    // not by LoadLibraryW: find it by its file name and keep it listed.
    std::string fileName = host.substr(host.rfind('/') + 1);
    // RTLD_NOLOAD gives a handle only for a library already in the process and loads nothing new;
    // the new tag's single load is what a later FreeLibrary closes.
    if (void* library = dlopen(fileName.c_str(), RTLD_NOW | RTLD_NOLOAD)) {
        auto* module = new ModuleTag{library, host, 1};
        table.byPath.emplace(host, module);
        return module;
    }
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
}

namespace {

// The module's own table function. dlsym searches a library's dependencies
// too, so a module without a table of its own would be handed the table of
// a library it links against (every module links Basekit): the function
// counts only when the object that defines it is the module itself.
ZavoResourcesFunction OwnResourcesFunction(HMODULE module) {
    ModuleTable& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    if (!module) module = &table.program;
    if (!IsLoaded(module)) return nullptr;
    std::string symbol = platform::Utf8FromWide(ZAVO_RESOURCES_FUNCTION);
    void* address = dlsym(module->library, symbol.c_str());
    if (!address) return nullptr;
    struct link_map* own = nullptr;
    struct link_map* definer = nullptr;
    Dl_info info{};
    // own is the module's link map and definer that of the object holding the symbol; differing
    // maps mean the function came from a dependency.
    if (dlinfo(module->library, RTLD_DI_LINKMAP, &own) != 0 || !own) return nullptr;
    if (!dladdr1(address, &info, reinterpret_cast<void**>(&definer), RTLD_DL_LINKMAP) || definer != own)
        return nullptr;
    return reinterpret_cast<ZavoResourcesFunction>(address);
}

}  // namespace

const ZavoResourceTable* GetModuleResourceTable(HMODULE module) {
    ZavoResourcesFunction resources = OwnResourcesFunction(module);
    const ZavoResourceTable* table = resources ? resources() : nullptr;
    // A table from another version is treated as no table at all.
    if (!table || table->version != ZAVO_RESOURCE_TABLE_VERSION) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    return table;
}

int LoadStringW(HINSTANCE module, UINT id, LPWSTR buffer, int bufferSize) {
    if (!buffer || bufferSize <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    buffer[0] = 0;
    const ZavoResourceTable* table = GetModuleResourceTable(module);
    if (!table) return 0;
    const ZavoStringResource* begin = table->strings;
    const ZavoStringResource* end = begin + table->stringCount;
    // lower_bound needs the strings sorted by id; with ids {10, 20, 30}, id 25 lands on 30, which
    // the id test then rejects.
    const ZavoStringResource* found =
        std::lower_bound(begin, end, id, [](const ZavoStringResource& entry, UINT key) { return entry.id < key; });
    if (found == end || found->id != id) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return 0;
    }
    // Example: bufferSize 5 and "Cancel" copy "Canc" plus the zero and return 4; on failure buffer
    // stays the empty string set earlier.
    int length = std::min(lstrlenW(found->text), bufferSize - 1);
    std::copy(found->text, found->text + length, buffer);
    buffer[length] = 0;
    return length;
}

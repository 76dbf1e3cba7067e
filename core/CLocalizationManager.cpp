#include "core/CLocalizationManager.h"

HINSTANCE CLocalizationManager::m_hInst = nullptr;
std::list<CString> CLocalizationManager::s_aLanguages;

namespace {

// A language name comes from the settings file and becomes part of a
// library path: it must name a folder inside Li and nothing else.
bool IsPlainFolderName(const CString& name) {
    if (name.GetLength() == 0 || name == CString(u".") || name == CString(u"..")) return false;
    return CString(name).Find(CString(u"\\"), 0) < 0 && CString(name).Find(CString(u"/"), 0) < 0;
}

}  // namespace

void CLocalizationManager::Init(CString language) {
    WCHAR path[MAX_PATH];
    if (GetModuleFileNameW(nullptr, path, MAX_PATH) == 0) return;
    CString programPath(path);
    int slash = -1;
    for (int at = programPath.Find(CString(u"\\"), 0); at >= 0; at = programPath.Find(CString(u"\\"), at + 1))
        slash = at;
    CString base = programPath.SubString(0, slash + 1) + CString(u"Li\\");

    WIN32_FIND_DATAW entry;
    HANDLE search = FindFirstFileW(base + CString(u"*"), &entry);
    if (search == INVALID_HANDLE_VALUE) return;
    s_aLanguages.clear();  // listed afresh: a second Init must not list them twice
    do {
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) s_aLanguages.push_back(CString(entry.cFileName));
    } while (FindNextFileW(search, &entry));
    FindClose(search);

    HINSTANCE previous = m_hInst;
    HINSTANCE loaded = nullptr;
    if (IsPlainFolderName(language))
        loaded = LoadLibraryW(base + language + CString(u"\\") + language + CString(u".dll"));
    if (!loaded) loaded = LoadLibraryW(base + CString(u"English\\English.dll"));
    m_hInst = loaded;
    // A second Init replaces the library instead of leaking the first.
    if (previous) FreeLibrary(previous);
}

CString CLocalizationManager::GetString(int id) {
    if (!m_hInst || id < 0) return CString();
    WCHAR text[255];
    if (LoadStringW(m_hInst, static_cast<UINT>(id), text, 255) == 0) return CString();
    return CString(text);
}

std::list<CString>& CLocalizationManager::GetLanguages() { return s_aLanguages; }

void CLocalizationManager::Release() {
    if (m_hInst) FreeLibrary(m_hInst);
    m_hInst = nullptr;
}

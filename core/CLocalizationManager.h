// The language library: every user-visible text is looked up here by its
// number (see core/StringIds.h). Languages live in "Li\<Name>\<Name>.dll"
// beside the program; English is the fallback.
#pragma once

#include <list>

#include "core/CString.h"
#include "core/StringIds.h"

class CLocalizationManager {
public:
    // Lists the language folders and loads `language`'s library, or the
    // English one when that fails. Every failure is silent: texts are then
    // empty.
    static void Init(CString language);
    // Text `id` of the loaded library, at most 254 characters; empty when no
    // library is loaded or it lacks the text.
    static CString GetString(int id);
    // The language folders found by Init, in the order they were listed.
    static std::list<CString>& GetLanguages();
    // Unloads the library; texts are empty afterwards.
    static void Release();

private:
    static HINSTANCE m_hInst;
    static std::list<CString> s_aLanguages;
};

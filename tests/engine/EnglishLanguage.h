// Loads the English language library from the build's program folder for
// one test, so that texts (menus, warning boxes) are compared as the user
// reads them; the program folder is also where the status pictures lie.
#pragma once

#include <cstdlib>
#include <string>

#include "core/CLocalizationManager.h"

class EnglishLanguage {
public:
    EnglishLanguage() {
        const char* previous = std::getenv("ZAVO_HOME");
        m_hadHome = previous != nullptr;
        if (previous) m_previousHome = previous;
        setenv("ZAVO_HOME", ZAVO_TEST_PROGRAM_DIR, 1);
        CLocalizationManager::Init(CString(u"English"));
    }
    ~EnglishLanguage() {
        CLocalizationManager::Release();
        if (m_hadHome)
            setenv("ZAVO_HOME", m_previousHome.c_str(), 1);
        else
            unsetenv("ZAVO_HOME");
    }
    EnglishLanguage(const EnglishLanguage&) = delete;
    EnglishLanguage& operator=(const EnglishLanguage&) = delete;

private:
    bool m_hadHome = false;
    std::string m_previousHome;
};

/*
 * Checks the module calls. GetModuleFileNameW reports the program path in backslash form, under
 * the home folder that TempFolder sets. A language library is loaded by its .dll name, and that
 * name maps to a lib<name>.so file in the same folder. LoadLibraryW counts loads of the same
 * library and gives back the same handle, so FreeLibrary must be called once per load before the
 * handle stops being valid.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/Win32.h"
#include "tests/support/TempFolder.h"

namespace {

// Returns the running program's platform path, cut to the length that GetModuleFileNameW returns.
std::u16string ProgramPath() {
    WCHAR path[MAX_PATH];
    DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    return std::u16string(path, length);
}

// Widens byte by byte, so each char becomes one char16_t of the same value.
std::u16string Widen(const std::string& text) {
    std::u16string wide;
    for (char c : text) wide.push_back(char16_t(static_cast<unsigned char>(c)));
    return wide;
}

}  // namespace

TEST(Modules, ProgramPathUsesBackslashesAndTheHomeSetting) {
    std::u16string path = ProgramPath();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path[0], u'\\');
    EXPECT_EQ(path.find(u'/'), std::u16string::npos);
    // The last path part is the test program's own name, platform_tests.
    EXPECT_EQ(path.substr(path.rfind(u'\\') + 1), u"platform_tests");

    TempFolder home(TempFolder::Home::Set);
    EXPECT_EQ(ProgramPath(), home.PlatformPath() + u"\\platform_tests");

    // A 5-character buffer takes 4 characters and the terminator. The call returns 4 and sets
    // ERROR_INSUFFICIENT_BUFFER rather than returning 0.
    WCHAR small[5];
    EXPECT_EQ(GetModuleFileNameW(nullptr, small, 5), 4u);
    EXPECT_EQ(small[4], 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
}

TEST(Modules, LoadsALanguageLibraryByItsPlatformName) {
    std::u16string base = Widen(ZAVO_TEST_PROGRAM_DIR);
    std::u16string path = base + u"/Li/English/English.dll";
    HMODULE library = LoadLibraryW(path.c_str());
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(LoadLibraryW(path.c_str()), library);  // counted, same handle
    EXPECT_EQ(GetModuleHandleW(path.c_str()), library);

    WCHAR text[64];
    EXPECT_GT(LoadStringW(library, 1, text, 64), 0);
    EXPECT_EQ(std::u16string(text), u"Select");  // string 1: the list menu's left key
    EXPECT_NE(GetProcAddressW(library, ZAVO_RESOURCES_FUNCTION), nullptr);
    EXPECT_EQ(GetProcAddressW(library, u"NoSuchSymbol"), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PROC_NOT_FOUND));

    WCHAR loadedFrom[MAX_PATH];
    ASSERT_GT(GetModuleFileNameW(library, loadedFrom, MAX_PATH), 0u);
    // English.dll was loaded from libEnglish.so in the same folder, and the path is reported in
    // backslash form.
    EXPECT_NE(std::u16string(loadedFrom).find(u"\\Li\\English\\libEnglish.so"), std::u16string::npos);

    EXPECT_TRUE(FreeLibrary(library));
    EXPECT_TRUE(FreeLibrary(library));
    EXPECT_FALSE(FreeLibrary(library));  // unloaded: the handle is no longer valid
    EXPECT_EQ(GetModuleHandleW(path.c_str()), nullptr);
}

TEST(Modules, MissingLibraryFails) {
    TempFolder home(TempFolder::Home::Set);
    // A missing language gives ERROR_MOD_NOT_FOUND, and a libBroken.so holding plain text is not
    // loadable either.
    EXPECT_EQ(LoadLibraryW(u"Li\\German\\German.dll"), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_MOD_NOT_FOUND));
    home.WriteFile("Li/Broken/libBroken.so", "not a library");
    EXPECT_EQ(LoadLibraryW(u"Li\\Broken\\Broken.dll"), nullptr);
    WCHAR text[8];
    EXPECT_EQ(LoadStringW(GetModuleHandleW(nullptr), 1, text, 8), 0);  // the tests carry no strings
}

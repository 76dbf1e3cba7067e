/*
 * Tests the static state of CLocalizationManager: Init loads the chosen language library from the
 * Li folder and lists the language folders it finds, GetString looks a text up by number, and
 * Release unloads it. Each test starts from a fresh temporary folder holding only the libraries it
 * installs, copied from the build's program folder. The fixture releases and clears the language
 * list before and after each test so nothing carries over. Unknown and path-like names are checked
 * to end up with the English texts.
 */
#include "core/CLocalizationManager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "tests/support/TempFolder.h"

namespace {

// Views the CString's zero-terminated UTF-16 text as a u16string so gtest can compare and print
// it.
std::u16string Text(const CString& s) { return std::u16string(static_cast<const WCHAR*>(s)); }

// A program folder holding the languages that the build made.
class LanguagesFixture : public testing::Test {
protected:
    void SetUp() override {
        // The manager is static, so a library loaded or a list filled by an earlier test would
        // otherwise still be there.
        CLocalizationManager::Release();
        CLocalizationManager::GetLanguages().clear();
    }
    void TearDown() override {
        CLocalizationManager::Release();
        CLocalizationManager::GetLanguages().clear();
    }
    // Copies lib<name>.so from the build into Li/<name> under the temporary folder, the layout
    // that Init reads.
    void InstallLanguage(const std::string& name) {
        std::filesystem::path built = std::filesystem::path(ZAVO_TEST_PROGRAM_DIR) / "Li" / name;
        std::filesystem::path target = std::filesystem::path(home.Path()) / "Li" / name;
        std::filesystem::create_directories(target);
        std::filesystem::copy_file(built / ("lib" + name + ".so"), target / ("lib" + name + ".so"));
    }
    std::set<std::u16string> Languages() {
        std::set<std::u16string> names;
        for (const CString& name : CLocalizationManager::GetLanguages()) names.insert(Text(name));
        return names;
    }

    TempFolder home{TempFolder::Home::Set};
};

}  // namespace

TEST_F(LanguagesFixture, LoadsTheChosenLanguageAndListsAll) {
    InstallLanguage("English");
    InstallLanguage("Russian");
    CLocalizationManager::Init(CString(u"Russian"));
    EXPECT_EQ(Languages(), (std::set<std::u16string>{u"English", u"Russian"}));
    EXPECT_EQ(Text(CLocalizationManager::GetString(IDS_MAINMENU_EXIT)), u"Выход");
    EXPECT_EQ(Text(CLocalizationManager::GetString(IDS_LISTMENU_SELECT)), u"Выбрать");
    EXPECT_EQ(Text(CLocalizationManager::GetString(IDS_LISTMENU_BACK)), u"Назад");
}

TEST_F(LanguagesFixture, UnknownLanguageFallsBackToEnglish) {
    InstallLanguage("English");
    InstallLanguage("Russian");
    // A name with no folder under Li does not leave the manager without texts; the English library
    // is loaded in its place.
    CLocalizationManager::Init(CString(u"Klingon"));
    EXPECT_EQ(Text(CLocalizationManager::GetString(IDS_MAINMENU_EXIT)), u"Exit");
}

TEST_F(LanguagesFixture, LanguageNameCannotLeaveTheLanguageFolder) {
    InstallLanguage("English");
    // A library outside Li that a crafted settings file might point at.
    std::filesystem::copy_file(std::filesystem::path(ZAVO_TEST_PROGRAM_DIR) / "Li/Russian/libRussian.so",
                               std::filesystem::path(home.Path()) / "libevil.so");
    // A folder and a library sit next to Li, so a name that climbed out of Li with .. under either
    // separator could reach them; every name in the loop, the empty one included, must still give
    // the English text.
    home.MakeFolder("evil");
    for (const char16_t* name : {u"..\\evil", u"../evil", u"..", u""}) {
        CLocalizationManager::Init(CString(name));
        EXPECT_EQ(Text(CLocalizationManager::GetString(IDS_MAINMENU_EXIT)), u"Exit") << "language name case";
    }
}

TEST_F(LanguagesFixture, MissingFolderNumberOrLibraryGiveEmptyTexts) {
    // With no Li folder at all nothing loads, texts come back empty rather than failing, and the
    // language list stays empty.
    CLocalizationManager::Init(CString(u"English"));  // no Li folder at all
    EXPECT_EQ(CLocalizationManager::GetString(IDS_MAINMENU_EXIT).GetLength(), 0);
    EXPECT_TRUE(CLocalizationManager::GetLanguages().empty());

    InstallLanguage("English");
    CLocalizationManager::Init(CString(u"English"));
    // Numbers the library lacks, -1 among them, give empty strings while known numbers still give
    // text.
    EXPECT_EQ(CLocalizationManager::GetString(99999).GetLength(), 0);
    EXPECT_EQ(CLocalizationManager::GetString(-1).GetLength(), 0);
    EXPECT_GT(CLocalizationManager::GetString(IDS_MAINMENU_EXIT).GetLength(), 0);

    // After Release, lookups give empty text again instead of needing a loaded library.
    CLocalizationManager::Release();
    EXPECT_EQ(CLocalizationManager::GetString(IDS_MAINMENU_EXIT).GetLength(), 0);
}

TEST_F(LanguagesFixture, SecondInitListsEachLanguageOnceAndSwitchesLanguage) {
    InstallLanguage("English");
    InstallLanguage("Russian");
    CLocalizationManager::Init(CString(u"English"));
    // Calling Init twice without Release must not list the folders a second time, and the second
    // call switches the loaded language.
    CLocalizationManager::Init(CString(u"Russian"));
    // A second start-up (a language switch) lists the folders anew.
    EXPECT_EQ(CLocalizationManager::GetLanguages().size(), 2u);
    EXPECT_EQ(Text(CLocalizationManager::GetString(IDS_MAINMENU_EXIT)), u"Выход");
}

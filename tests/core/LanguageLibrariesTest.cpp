// The shipped language libraries: each must define every named text, and
// both the same numbers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>

#include "core/CString.h"
#include "core/StringIds.h"

namespace {

// Reads StringIds.h from the source tree and maps the number to the name on each line shaped
// IDS_NAME = digits followed by a comma; a number given twice keeps the last name read.
std::map<UINT, std::string> NamedNumbers() {
    std::ifstream header(std::string(ZAVO_TEST_SOURCE_DIR) + "/core/StringIds.h");
    std::regex line(R"(^\s*(IDS_[A-Z0-9_]+)\s*=\s*([0-9]+)\s*,)");
    std::map<UINT, std::string> numbers;
    for (std::string text; std::getline(header, text);) {
        std::smatch match;
        if (std::regex_search(text, match, line)) numbers[std::stoul(match[2])] = match[1];
    }
    return numbers;
}

// Looks up the exported table function by the name in ZAVO_RESOURCES_FUNCTION and calls it; a
// library without that export gives null.
const ZavoResourceTable* Table(HMODULE module) {
    auto function = reinterpret_cast<ZavoResourcesFunction>(GetProcAddressW(module, ZAVO_RESOURCES_FUNCTION));
    return function ? function() : nullptr;
}

class LanguageLibrary : public testing::TestWithParam<const char*> {
protected:
    // Loads Li/<language>/<language>.dll from the program folder for the language this instance
    // runs with, converting the UTF-8 path to CString for LoadLibraryW.
    void SetUp() override {
        std::string path = std::string(ZAVO_TEST_PROGRAM_DIR) + "/Li/" + GetParam() + "/" + GetParam() +
                           ".dll";
        module = LoadLibraryW(CString(path.c_str(), static_cast<int>(path.size()), CP_UTF8));
        ASSERT_NE(module, nullptr) << path;
    }
    void TearDown() override {
        // SetUp may stop before the load succeeds, so only a loaded module is freed.
        if (module) FreeLibrary(module);
    }
    HMODULE module = nullptr;
};

}  // namespace

TEST(LanguageLibraries, TheHeaderNamesTheKnownNumbers) {
    auto numbers = NamedNumbers();
    // More than 200 names shows the pattern matched the header's lines.
    ASSERT_GT(numbers.size(), 200u);
    // 1 and 2 are the list menu's soft keys in every language.
    EXPECT_EQ(numbers.at(1), "IDS_LISTMENU_SELECT");
    EXPECT_EQ(numbers.at(2), "IDS_LISTMENU_BACK");
    EXPECT_TRUE(numbers.count(10801) && numbers.count(10802));  // sign-in failure
    EXPECT_TRUE(numbers.count(23000) && numbers.count(23001) && numbers.count(23700));
}

TEST_P(LanguageLibrary, DefinesEveryNamedTextAndNothingElse) {
    auto numbers = NamedNumbers();
    const ZavoResourceTable* table = Table(module);
    ASSERT_NE(table, nullptr);
    std::set<UINT> defined;
    // Ids must rise strictly from entry to entry; the set reports duplicates on their own so each
    // kind of failure is named.
    for (UINT i = 0; i < table->stringCount; ++i) {
        EXPECT_TRUE(defined.insert(table->strings[i].id).second) << "defined twice: " << table->strings[i].id;
        if (i > 0) {
            EXPECT_LT(table->strings[i - 1].id, table->strings[i].id) << "table not sorted";
        }
    }
    for (auto& [number, name] : numbers) {
        WCHAR text[512];
        // Every named number must load a non-empty text of at most 254 units; the 512-unit buffer
        // leaves room to see longer ones.
        int length = LoadStringW(module, number, text, 512);
        EXPECT_GT(length, 0) << GetParam() << " has no text for " << name << " (" << number << ")";
        EXPECT_LE(length, 254) << name << " is longer than a text may be";
    }
    // The reverse direction: every id in the table must have a name in the header.
    for (UINT number : defined) EXPECT_TRUE(numbers.count(number)) << "text " << number << " has no name";
}

TEST_P(LanguageLibrary, ListMenuKeysAreSelectAndBack) {
    // The list menu labels its soft keys with strings 1 and 2; they read as
    // the other Select and Back keys of the same language.
    WCHAR select[64], back[64], otherSelect[64], otherBack[64];
    ASSERT_GT(LoadStringW(module, IDS_LISTMENU_SELECT, select, 64), 0);
    ASSERT_GT(LoadStringW(module, IDS_LISTMENU_BACK, back, 64), 0);
    ASSERT_GT(LoadStringW(module, IDS_KEY_PICTURE_SELECT, otherSelect, 64), 0);
    ASSERT_GT(LoadStringW(module, IDS_KEY_PICTURE_BACK, otherBack, 64), 0);
    EXPECT_EQ(std::u16string(select), std::u16string(otherSelect));
    EXPECT_EQ(std::u16string(back), std::u16string(otherBack));
}

TEST_P(LanguageLibrary, LoadStringCutsToTheBuffer) {
    WCHAR text[4] = {u'x', u'x', u'x', u'x'};
    // With a 4-unit buffer LoadStringW copies 3 units and puts the zero at index 3, so this text
    // must be at least 3 units long.
    int length = LoadStringW(module, IDS_MAINMENU_PREFERENCES, text, 4);
    EXPECT_EQ(length, 3);
    EXPECT_EQ(text[3], 0);
    // An id absent from the table returns 0 and still leaves an empty string in the buffer.
    EXPECT_EQ(LoadStringW(module, 65000, text, 4), 0);
    EXPECT_EQ(text[0], 0);
}

// Runs each LanguageLibrary test once for English and once for Russian.
INSTANTIATE_TEST_SUITE_P(Shipped, LanguageLibrary, testing::Values("English", "Russian"));

TEST(LanguageLibraries, BothDefineTheSameNumbers) {
    std::string base = std::string(ZAVO_TEST_PROGRAM_DIR) + "/Li/";
    // Gathers each library's ids straight from its table, without the header, so a number that
    // only one language defines is caught even when the header lacks it too.
    std::set<UINT> sets[2];
    const char* names[] = {"English", "Russian"};
    for (int i = 0; i < 2; ++i) {
        std::string path = base + names[i] + "/" + names[i] + ".dll";
        HMODULE module = LoadLibraryW(CString(path.c_str(), static_cast<int>(path.size()), CP_UTF8));
        ASSERT_NE(module, nullptr);
        const ZavoResourceTable* table = Table(module);
        ASSERT_NE(table, nullptr);
        for (UINT k = 0; k < table->stringCount; ++k) sets[i].insert(table->strings[k].id);
        FreeLibrary(module);
    }
    EXPECT_EQ(sets[0], sets[1]);
}

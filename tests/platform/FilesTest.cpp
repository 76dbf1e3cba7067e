/*
 * Exercises the file calls with relative backslash paths, which resolve into the home folder that
 * TempFolder::Home::Set points the program at. It covers creation modes and their errors,
 * directory search with wildcards, and moves with and without replacement. It also covers
 * replacing a file while a reader runs on another thread, and recursive folder creation. Each test
 * makes its own TempFolder and checks the results through its helpers with forward slashes, which
 * shows that both separators reach the same host files. List turns a search into a set of names,
 * marking folders with a trailing backslash so they can be told from files.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>

#include "platform/Win32.h"
#include "tests/support/TempFolder.h"

namespace {

// Collects every name that a FindFirstFileW/FindNextFileW pass returns. A failed first call gives
// an empty set without checking the error, so tests that care about it check GetLastError
// themselves. The loop must end with ERROR_NO_MORE_FILES rather than another failure, and the
// search handle must close.
std::set<std::u16string> List(const std::u16string& pattern) {
    std::set<std::u16string> names;
    WIN32_FIND_DATAW entry;
    HANDLE search = FindFirstFileW(pattern.c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        names.insert(std::u16string(entry.cFileName) +
                     ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? u"\\" : u""));
    } while (FindNextFileW(search, &entry));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NO_MORE_FILES));
    EXPECT_TRUE(FindClose(search));
    return names;
}

}  // namespace

TEST(Files, RelativeBackslashPathsLiveInTheProgramFolder) {
    TempFolder home(TempFolder::Home::Set);
    EXPECT_TRUE(CreateDirectoryW(u"History", nullptr));
    // A second create of the same folder fails and sets ERROR_ALREADY_EXISTS.
    EXPECT_FALSE(CreateDirectoryW(u"History", nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));

    HANDLE file = CreateFileW(u"History\\1_123.zhf", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(file, "hello", 5, &written, nullptr));
    EXPECT_EQ(written, 5u);
    EXPECT_TRUE(CloseHandle(file));
    // TempFolder reads with a forward slash, so this shows that the backslash path written above
    // maps to the same host file.
    EXPECT_EQ(home.ReadFile("History/1_123.zhf"), "hello");

    // The same file through an absolute platform path.
    std::u16string absolute = home.PlatformPath() + u"\\History\\1_123.zhf";
    file = CreateFileW(absolute.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetFileSize(file, nullptr), 5u);
    char buffer[16] = {};
    DWORD read = 0;
    // The buffer holds 16 bytes but the file only 5, so the read returns TRUE with 5 bytes read.
    EXPECT_TRUE(ReadFile(file, buffer, sizeof buffer, &read, nullptr));
    EXPECT_EQ(read, 5u);  // a short read at the end is no error
    EXPECT_EQ(std::string(buffer, read), "hello");
    // Seeking to offset 1 and reading 2 bytes of "hello" gives "el", so reads start at the file
    // pointer.
    EXPECT_EQ(SetFilePointer(file, 1, nullptr, FILE_BEGIN), 1u);
    EXPECT_TRUE(ReadFile(file, buffer, 2, &read, nullptr));
    EXPECT_EQ(std::string(buffer, read), "el");
    CloseHandle(file);
}

TEST(Files, CreationModesAndErrors) {
    TempFolder home(TempFolder::Home::Set);
    home.WriteFile("existing.txt", "old content");
    // Each row gives a path, a creation mode, whether the open should succeed, and the error
    // GetLastError must hold when it does not. A path through missing folders gives
    // ERROR_FILE_NOT_FOUND here, and the mode 99 is refused as a parameter error.
    struct Case {
        const char16_t* path;
        DWORD creation;
        bool opens;
        DWORD error;
    } cases[] = {
        {u"missing.txt", OPEN_EXISTING, false, ERROR_FILE_NOT_FOUND},
        {u"existing.txt", CREATE_NEW, false, ERROR_FILE_EXISTS},
        {u"new.txt", CREATE_NEW, true, 0},
        {u"no\\such\\folder.txt", CREATE_ALWAYS, false, ERROR_FILE_NOT_FOUND},
        {u"opened.txt", OPEN_ALWAYS, true, 0},
        {u"existing.txt", 99, false, ERROR_INVALID_PARAMETER},
    };
    // The rows run in order in one folder, so new.txt and opened.txt exist afterwards and the
    // moves below rely on them.
    for (const Case& c : cases) {
        HANDLE file = CreateFileW(c.path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, c.creation, 0, nullptr);
        EXPECT_EQ(file != INVALID_HANDLE_VALUE, c.opens);
        if (file != INVALID_HANDLE_VALUE)
            CloseHandle(file);
        else
            EXPECT_EQ(GetLastError(), c.error);
    }
    // TRUNCATE_EXISTING keeps the file but empties it, so "old content" is gone.
    HANDLE truncated = CreateFileW(u"existing.txt", GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING, 0, nullptr);
    ASSERT_NE(truncated, INVALID_HANDLE_VALUE);
    CloseHandle(truncated);
    EXPECT_EQ(home.ReadFile("existing.txt"), "");

    EXPECT_TRUE(MoveFileW(u"new.txt", u"moved.txt"));
    EXPECT_FALSE(MoveFileW(u"opened.txt", u"moved.txt"));  // never replaces
    EXPECT_TRUE(DeleteFileW(u"moved.txt"));
    EXPECT_EQ(GetFileAttributesW(u"moved.txt"), INVALID_FILE_ATTRIBUTES);
    // A read on INVALID_HANDLE_VALUE fails, even with a null buffer and null count.
    EXPECT_FALSE(ReadFile(INVALID_HANDLE_VALUE, nullptr, 0, nullptr, nullptr));
}

TEST(Files, FindListsMatchingEntriesWithoutDotEntries) {
    TempFolder home(TempFolder::Home::Set);
    home.MakeFolder("Li/English");
    home.MakeFolder("Li/Russian");
    home.WriteFile("Li/readme.txt", "x");
    home.WriteFile("Smilies/Static/01.gif", "g");
    home.WriteFile("Smilies/Static/02.gif", "g");
    home.WriteFile("Smilies/Static/notes.txt", "n");

    // No . or .. entries appear, and the two subfolders carry the trailing backslash that List
    // adds for directories.
    EXPECT_EQ(List(u"Li\\*"), (std::set<std::u16string>{u"English\\", u"Russian\\", u"readme.txt"}));
    EXPECT_EQ(List(u"Smilies\\Static\\*.gif"), (std::set<std::u16string>{u"01.gif", u"02.gif"}));
    // Forward slashes work in patterns too, and ? matches exactly one character: 01.gif and 02.gif
    // match, notes.txt does not.
    EXPECT_EQ(List(u"Smilies/Static/0?.gif"), (std::set<std::u16string>{u"01.gif", u"02.gif"}));
    EXPECT_EQ(GetFileAttributesW(u"Li\\English") & FILE_ATTRIBUTE_DIRECTORY, DWORD(FILE_ATTRIBUTE_DIRECTORY));

    WIN32_FIND_DATAW entry;
    // A folder that exists but has no match gives ERROR_FILE_NOT_FOUND, while a folder that does
    // not exist gives ERROR_PATH_NOT_FOUND.
    EXPECT_EQ(FindFirstFileW(u"Li\\*.dll", &entry), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(FindFirstFileW(u"Nowhere\\*", &entry), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
}

TEST(Files, MoveFileExReplacesOnlyWhenAsked) {
    TempFolder home(TempFolder::Home::Set);
    home.WriteFile("old.txt", "old");
    home.WriteFile("new.txt", "new");
    // Without MOVEFILE_REPLACE_EXISTING, an existing target blocks the move, and the error is
    // ERROR_ALREADY_EXISTS rather than ERROR_FILE_EXISTS.
    EXPECT_FALSE(MoveFileExW(u"new.txt", u"old.txt", 0));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
    // With the flag, the target takes the source's content and the source name disappears;
    // MOVEFILE_WRITE_THROUGH is accepted alongside it.
    EXPECT_TRUE(MoveFileExW(u"new.txt", u"old.txt", MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
    EXPECT_EQ(home.ReadFile("old.txt"), "new");
    EXPECT_EQ(GetFileAttributesW(u"new.txt"), INVALID_FILE_ATTRIBUTES);

    // A folder is never replaced, and a missing source is reported.
    home.MakeFolder("folder");
    home.WriteFile("file.txt", "x");
    // Even with the replace flag, a folder as the target is refused with ERROR_ACCESS_DENIED.
    EXPECT_FALSE(MoveFileExW(u"file.txt", u"folder", MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    EXPECT_FALSE(MoveFileExW(u"missing.txt", u"other.txt", MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
    // 0x100 is not among the accepted flags, so the call is refused with ERROR_INVALID_PARAMETER.
    EXPECT_FALSE(MoveFileExW(u"file.txt", u"other.txt", 0x100));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

// The settings file is rewritten as a new file that replaces the old one;
// a reader at any moment must find one whole version or the other.
TEST(Files, ReplacingReaderNeverSeesAHalfWrittenFile) {
    TempFolder home(TempFolder::Home::Set);
    // Each version is 64 KiB written in two 32 KiB halves, so a torn read would show as a wrong
    // length or as two different marks.
    constexpr size_t kSize = 64 * 1024;
    // Writes a whole version to data.tmp, flushes it, then moves it over data.bin. It returns
    // false on any failure so that the ASSERT at the call stops the test.
    auto writeVersion = [](char mark) {
        std::string content(kSize, mark);
        HANDLE file = CreateFileW(u"data.tmp", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE) return false;
        DWORD written = 0;
        // Two writes, so a reader of the file in place could see the first half alone.
        bool ok = WriteFile(file, content.data(), kSize / 2, &written, nullptr) &&
                  WriteFile(file, content.data(), kSize / 2, &written, nullptr) && FlushFileBuffers(file);
        CloseHandle(file);
        return ok && MoveFileExW(u"data.tmp", u"data.bin", MOVEFILE_REPLACE_EXISTING);
    };
    // The first version is in place before the reader starts, so data.bin exists from the reader's
    // first open.
    ASSERT_TRUE(writeVersion('a'));

    std::atomic<bool> done{false};
    std::atomic<int> reads{0}, torn{0};
    std::thread reader([&] {
        std::string buffer(kSize + 1, 0);
        // The reader goes on until the writer is done and at least one read has happened, so a
        // fast writer cannot leave the check with zero reads.
        while (!done.load() || reads.load() == 0) {
            HANDLE file = CreateFileW(u"data.bin", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
            if (file == INVALID_HANDLE_VALUE) {
                ++torn;  // the file must exist at every moment
                continue;
            }
            DWORD read = 0;
            // Asking for one byte more than kSize catches a file longer than a version. A whole
            // version is a read of exactly kSize bytes, all equal to the first.
            ReadFile(file, buffer.data(), kSize + 1, &read, nullptr);
            CloseHandle(file);
            // If find_first_not_of(buffer[0]) finds a position below kSize, two marks were mixed
            // in one read, so the read was torn.
            if (read != kSize || buffer.find_first_not_of(buffer[0], 0) < kSize) ++torn;
            ++reads;
        }
    });
    // The marks cycle through the 20 letters 'b' to 'u', so successive versions differ and a mix
    // of two would be seen.
    for (int version = 0; version < 200; ++version) ASSERT_TRUE(writeVersion(char('b' + version % 20)));
    done = true;
    reader.join();
    EXPECT_GT(reads.load(), 0);
    EXPECT_EQ(torn.load(), 0);
}

TEST(Files, CreateDirectoryExMakesEveryMissingFolder) {
    TempFolder home(TempFolder::Home::Set);
    // SHCreateDirectoryExW makes a, a\b and a\b\c in one call and returns an error code rather
    // than a BOOL. The new folder's attributes are exactly FILE_ATTRIBUTE_DIRECTORY.
    EXPECT_EQ(SHCreateDirectoryExW(nullptr, u"a\\b\\c", nullptr), int(ERROR_SUCCESS));
    EXPECT_EQ(GetFileAttributesW(u"a\\b\\c"), DWORD(FILE_ATTRIBUTE_DIRECTORY));
    // A trailing backslash names the same folder, which now exists, so the call reports
    // ERROR_ALREADY_EXISTS.
    EXPECT_EQ(SHCreateDirectoryExW(nullptr, u"a\\b\\c\\", nullptr), int(ERROR_ALREADY_EXISTS));
    std::u16string absolute = home.PlatformPath() + u"\\x\\y";
    EXPECT_EQ(SHCreateDirectoryExW(nullptr, absolute.c_str(), nullptr), int(ERROR_SUCCESS));
    EXPECT_EQ(GetFileAttributesW(u"x\\y"), DWORD(FILE_ATTRIBUTE_DIRECTORY));

    home.WriteFile("plain", "x");
    // A plain file in the middle of the path gives ERROR_PATH_NOT_FOUND, and a file at the exact
    // path gives ERROR_FILE_EXISTS. An empty path is refused as a parameter error.
    EXPECT_EQ(SHCreateDirectoryExW(nullptr, u"plain\\sub", nullptr), int(ERROR_PATH_NOT_FOUND));
    EXPECT_EQ(SHCreateDirectoryExW(nullptr, u"plain", nullptr), int(ERROR_FILE_EXISTS));
    EXPECT_EQ(SHCreateDirectoryExW(nullptr, u"", nullptr), int(ERROR_INVALID_PARAMETER));
}

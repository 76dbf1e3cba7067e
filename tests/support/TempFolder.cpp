/*
 * Creates a uniquely named folder under the system temporary directory for one test, and deletes
 * it along with its contents when the object is destroyed. With Home::Set it also points ZAVO_HOME
 * at the folder, remembers any earlier value and puts that value back on destruction. The file
 * helpers resolve every relative path against the folder.
 */
#include "tests/support/TempFolder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

TempFolder::TempFolder(Home home) : setHome_(home == Home::Set) {
    std::string pattern = (std::filesystem::temp_directory_path() / "zavo-test-XXXXXX").string();
    // mkdtemp replaces the trailing XXXXXX in the buffer in place, so the string already holds the
    // created path afterwards.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary folder");
    path_ = pattern;
    if (setHome_) {
        if (const char* previous = std::getenv("ZAVO_HOME")) {
            hadHome_ = true;
            previousHome_ = previous;
        }
        setenv("ZAVO_HOME", path_.c_str(), 1);
    }
}

// The variable is restored before the folder goes, and remove_all takes an error code, so a folder
// that is already gone or busy never throws from the destructor.
TempFolder::~TempFolder() {
    if (setHome_) {
        if (hadHome_)
            setenv("ZAVO_HOME", previousHome_.c_str(), 1);
        else
            unsetenv("ZAVO_HOME");
    }
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::u16string TempFolder::PlatformPath() const {
    std::u16string result;
    // Widens byte by byte and does not decode UTF-8, so "/tmp/zavo-test-ab12" becomes
    // u"\tmp\zavo-test-ab12".
    for (char c : path_) result.push_back(c == '/' ? u'\\' : char16_t(static_cast<unsigned char>(c)));
    return result;
}

void TempFolder::WriteFile(const std::string& relative, const std::string& content) const {
    std::filesystem::path file = std::filesystem::path(path_) / relative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << content;
}

void TempFolder::MakeFolder(const std::string& relative) const {
    std::filesystem::create_directories(std::filesystem::path(path_) / relative);
}

std::string TempFolder::ReadFile(const std::string& relative) const {
    std::ifstream in(std::filesystem::path(path_) / relative, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

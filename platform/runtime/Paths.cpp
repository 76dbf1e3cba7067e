/*
 * Converts text between UTF-16 and UTF-8 through the code-page functions and maps paths between
 * the platform's backslash form and host paths. HostPath and PlatformPath are the two directions;
 * HostPath anchors relative paths at ProgramFolder, which prefers ZAVO_HOME (made absolute against
 * the working directory) over the folder of the executable read from /proc/self/exe.
 */
#include "platform/runtime/Paths.h"

#include <limits.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "platform/runtime/CodePage.h"

namespace platform {

std::string Utf8FromWide(LPCWSTR text) {
    int units = lstrlenW(text);
    if (units == 0) return {};
    // First pass asks for the byte count, second converts into a string of exactly that size.
    int size = WideCharToMultiByte(CP_UTF8, 0, text, units, nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, units, bytes.data(), size, nullptr, nullptr);
    return bytes;
}

std::u16string WideFromUtf8(const std::string& text) {
    if (text.empty()) return {};
    int count = static_cast<int>(text.size());
    int units = MultiByteToWideChar(CP_UTF8, 0, text.data(), count, nullptr, 0);
    // Zero units from non-empty input means the bytes are not valid UTF-8; each byte from 0x80 up
    // becomes one '?'.
    if (units == 0) {
        // Host names that are not UTF-8: keep what is ASCII rather than lose the whole name.
        std::u16string ascii;
        for (unsigned char c : text) ascii.push_back(c < 0x80 ? char16_t(c) : u'?');
        return ascii;
    }
    std::u16string result(static_cast<size_t>(units), u'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), count, result.data(), units);
    return result;
}

std::string ExecutablePath() {
    std::vector<char> buffer(PATH_MAX + 1);
    // readlink writes no terminating zero, so the length it returns bounds the string.
    ssize_t length = readlink("/proc/self/exe", buffer.data(), PATH_MAX);
    if (length <= 0) return {};
    return std::string(buffer.data(), static_cast<size_t>(length));
}

std::string ProgramFolder() {
    const char* home = std::getenv("ZAVO_HOME");
    std::string folder;
    if (home && *home) {
        folder = home;
        if (folder[0] != '/') {
            char cwd[PATH_MAX];
            // If getcwd fails the relative ZAVO_HOME is kept as given.
            if (getcwd(cwd, sizeof cwd)) folder = std::string(cwd) + "/" + folder;
        }
    } else {
        folder = ExecutablePath();
        size_t slash = folder.rfind('/');
        folder = slash == std::string::npos ? std::string() : folder.substr(0, slash);
    }
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

std::string HostPath(LPCWSTR path) {
    std::string host = Utf8FromWide(path);
    for (char& c : host)
        if (c == '\\') c = '/';
    // "data\notes.txt" becomes "<program folder>/data/notes.txt"; a leading backslash turns into
    // '/' and the path is taken as absolute.
    if (host.empty() || host[0] != '/') host = ProgramFolder() + "/" + host;
    return host;
}

std::u16string PlatformPath(const std::string& hostPath) {
    std::u16string path = WideFromUtf8(hostPath);
    for (char16_t& c : path)
        if (c == u'/') c = u'\\';
    return path;
}

}  // namespace platform

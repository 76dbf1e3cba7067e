/*
 * Parses the configured update address, fetches the newest build number over HTTP with WinINet,
 * and runs that fetch on one worker thread at a time. Start launches the thread, which posts the
 * build number (0 on failure) to the given window and then clears the running flag under the lock;
 * Wait and the destructor join it. The parsing and fetching functions are static and can be used
 * without a check running.
 */
#include "app/CUpdateCheck.h"

#include <string>

namespace {

// Upper bound on body bytes read; the build number is parsed from this first chunk only.
constexpr DWORD kMostRead = 32;

// Closes its WinINet handle on scope exit; Fetch declares three of them, so request closes first,
// then connection, then session.
struct Handle {
    HINTERNET value = nullptr;
    ~Handle() {
        if (value) InternetCloseHandle(value);
    }
};

// std::to_string gives ASCII digits, which are widened one by one to UTF-16.
std::u16string Decimal(DWORD value) {
    std::u16string text;
    for (char digit : std::to_string(value)) text += char16_t(digit);
    return text;
}

}  // namespace

bool CUpdateCheck::ParseAddress(const CString& text, Address& address) {
    std::u16string rest(static_cast<const WCHAR*>(text));
    while (!rest.empty() && rest.front() == u' ') rest.erase(0, 1);
    while (!rest.empty() && rest.back() == u' ') rest.pop_back();
    // The scheme is removed only when it is lower-case and at the very start.
    if (rest.rfind(u"http://", 0) == 0) rest.erase(0, 7);
    if (rest.empty()) return false;
    Address parsed;
    size_t slash = rest.find(u'/');
    if (slash != std::u16string::npos) {
        // The path keeps its leading slash; without a slash the default path of Address stays.
        parsed.path = CString(rest.substr(slash).c_str());
        rest.erase(slash);
    }
    size_t colon = rest.find(u':');
    if (colon != std::u16string::npos) {
        std::u16string digits = rest.substr(colon + 1);
        // At most five digits, then a value of 1-65535: "host:8080/v" gives port 8080 and path
        // "/v", while "host:" and "host:0" fail.
        if (digits.empty() || digits.size() > 5) return false;
        DWORD port = 0;
        for (char16_t c : digits) {
            if (c < u'0' || c > u'9') return false;
            port = port * 10 + DWORD(c - u'0');
        }
        if (port == 0 || port > 65535) return false;
        parsed.port = INTERNET_PORT(port);
        rest.erase(colon);
    }
    // A text that is only a port, such as ":80", has no host left at this point.
    if (rest.empty()) return false;
    for (char16_t c : rest)
        if (c <= u' ' || c == u'@' || c == u'?' || c == u'#') return false;
    parsed.host = CString(rest.c_str());
    // `address` is changed only on success.
    address = parsed;
    return true;
}

int CUpdateCheck::ParseBuild(const char* data, size_t size) {
    size_t at = 0;
    while (at < size && (data[at] == ' ' || data[at] == '\t' || data[at] == '\r' || data[at] == '\n')) ++at;
    int value = 0;
    size_t digits = 0;
    for (; at < size && data[at] >= '0' && data[at] <= '9'; ++at) {
        // Nine digits always fit in an int (at most 999999999), and a tenth makes the whole answer
        // 0; " 1021\n" gives 1021, while "v1021" gives 0.
        if (++digits > 9) return 0;
        value = value * 10 + (data[at] - '0');
    }
    return value;
}

CString CUpdateCheck::UserAgentHeader() {
    OSVERSIONINFOW version{};
    version.dwOSVersionInfoSize = sizeof(version);
    DWORD major = 0, minor = 0;
    // When the system version cannot be read, the header names version 0.0.
    if (GetVersionExW(&version)) {
        major = version.dwMajorVersion;
        minor = version.dwMinorVersion;
    }
    std::u16string header = u"User-Agent: Mozilla/4.0 (compatible; zavopdappc" + Decimal(kBuild) +
                            u"; Windows CE " + Decimal(major) + u"." + Decimal(minor) + u")";
    return CString(header.c_str());
}

int CUpdateCheck::Fetch(const Address& address) {
    Handle session, connection, request;
    session.value = InternetOpenW(u"Zavo for PDA", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
    if (!session.value) return 0;
    DWORD timeout = kTimeoutMilliseconds;
    // Set on the session; the connection and request opened from it take these time-outs over.
    for (DWORD option : {INTERNET_OPTION_CONNECT_TIMEOUT, INTERNET_OPTION_SEND_TIMEOUT, INTERNET_OPTION_RECEIVE_TIMEOUT})
        InternetSetOptionW(session.value, option, &timeout, sizeof(timeout));
    connection.value =
        InternetConnectW(session.value, address.host, address.port, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0);
    if (!connection.value) return 0;
    DWORD flags = INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_NO_AUTH | INTERNET_FLAG_NO_UI |
                  INTERNET_FLAG_PRAGMA_NOCACHE;
    request.value = HttpOpenRequestW(connection.value, u"GET", address.path, nullptr, nullptr, nullptr, flags, 0);
    if (!request.value) return 0;
    CString header = UserAgentHeader();
    // Sent as an extra request header; every failure returns 0, and the handles close as they
    // leave scope.
    if (!HttpSendRequestW(request.value, header, DWORD(header.GetLength()), nullptr, 0)) return 0;
    // An error page is not an answer, whatever its body says.
    DWORD status = 0, length = sizeof(status);
    if (!HttpQueryInfoW(request.value, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &length, nullptr) ||
        status != HTTP_STATUS_OK)
        return 0;
    char body[kMostRead];
    DWORD read = 0;
    // A single read, so a body delivered in pieces is parsed from its first piece only.
    if (!InternetReadFile(request.value, body, sizeof(body), &read)) return 0;
    return ParseBuild(body, read);
}

CUpdateCheck::~CUpdateCheck() { Wait(); }

bool CUpdateCheck::Start(const Address& address, HWND window, UINT message) {
    std::lock_guard<std::mutex> guard(m_lock);
    // A finished worker has cleared m_running, but its thread object is still joinable, and
    // assigning over a joinable std::thread terminates the program, so it is joined first.
    if (m_running) return false;
    if (m_worker.joinable()) m_worker.join();  // a finished one
    m_running = true;
    m_worker = std::thread([this, address, window, message] {
        int build = Fetch(address);
        // The message is posted before m_running is cleared, so a Start made as soon as it arrives
        // may still be refused.
        PostMessageW(window, message, WPARAM(build), 0);
        std::lock_guard<std::mutex> done(m_lock);
        m_running = false;
    });
    return true;
}

void CUpdateCheck::Wait() {
    std::thread worker;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Moved out under the lock but joined after the lock is released, because the worker takes
        // the same lock to clear m_running; joining while holding it could deadlock.
        worker = std::move(m_worker);
    }
    if (worker.joinable()) worker.join();
}

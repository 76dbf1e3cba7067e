// The WinINet subset over libcurl: HttpSendRequestW performs the whole
// exchange with one easy handle and keeps the answer (status, headers,
// body) on the request handle, which InternetReadFile then hands out in
// pieces. Closing a handle from another thread cuts its exchange short (or
// those of the requests under a closed connection or session): the
// exchange runs on a multi handle that the close wakes.
#include "platform/runtime/Internet.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/runtime/Handles.h"
#include "platform/runtime/Paths.h"

namespace {

// An answer larger than this is refused rather than held in memory.
constexpr size_t kMaximumBody = 16 * 1024 * 1024;

// Per-handle time-outs in milliseconds. A connection copies its session's values when it is
// created, and a request copies its connection's or session's, so a later change to a parent never
// reaches handles that already exist.
struct TimeOuts {
    DWORD connect = 60000;
    DWORD receive = 60000;
    DWORD send = 60000;
};

// The base shared by sessions, connections and requests, so that InternetSetOptionW and
// InternetCloseHandle accept any of the three.
class InternetObject : public platform::KernelObject {
public:
    std::mutex m_lock;
    TimeOuts m_timeOuts;
    // Atomic and set without m_lock because HttpSendRequestW holds the request's m_lock for the
    // whole exchange. A close that waited for the lock would not get it until the exchange it
    // means to stop had ended.
    std::atomic<bool> m_closed{false};  // set by InternetCloseHandle, never under m_lock
};

class Session : public InternetObject {
public:
    std::string m_agent;
    DWORD m_access = INTERNET_OPEN_TYPE_PRECONFIG;
    std::string m_proxy;
};

class Connection : public InternetObject {
public:
    std::shared_ptr<Session> m_session;
    std::string m_server;
    INTERNET_PORT m_port = INTERNET_DEFAULT_HTTP_PORT;
};

// One exchange and its kept answer. m_read is the offset of the next body byte InternetReadFile
// hands out, and it is reset to 0 by each Perform.
class Request : public InternetObject {
public:
    std::shared_ptr<Session> m_session;
    std::shared_ptr<Connection> m_connection;  // none for InternetOpenUrlW
    std::string m_url;
    std::string m_verb = "GET";
    DWORD m_flags = 0;
    bool m_sent = false;
    long m_status = 0;
    std::string m_statusText;
    std::string m_headers;  // as received, CR LF lines
    std::string m_body;
    size_t m_read = 0;
};

// The exchanges in progress, so that a close on any thread can wake them
// to look at their handles. The lock guards only this list (a wake-up is
// a write to curl's own pipe).
struct Exchanges {
    std::mutex lock;
    std::vector<CURLM*> active;
};

// Never deleted, so a close that runs while statics are being destroyed still finds the list.
Exchanges& InFlight() {
    static Exchanges* exchanges = new Exchanges;  // lives until the process ends
    return *exchanges;
}

// Wakes every exchange in progress, not only those under the closed handle. Each woken loop checks
// Cancelled against its own request and goes back to waiting if nothing of its own was closed.
void WakeExchanges() {
    Exchanges& exchanges = InFlight();
    std::lock_guard<std::mutex> guard(exchanges.lock);
    for (CURLM* multi : exchanges.active) curl_multi_wakeup(multi);
}

// True if the request, its connection or its session has been closed. A request from
// InternetOpenUrlW has no connection, so only its own handle or its session counts.
bool Cancelled(const Request& request) {
    return request.m_closed || (request.m_connection && request.m_connection->m_closed) ||
           (request.m_session && request.m_session->m_closed);
}

// Runs the easy handle to its end, unless the request's handle (or its
// connection's or session's) is closed meanwhile: then CURLE_ABORTED_BY_CALLBACK.
CURLcode RunExchange(CURL* curl, const Request& request) {
    // The multi handle is listed in InFlight before the first Cancelled check. A close at any
    // later moment therefore either is seen by that check or wakes the poll below.
    CURLM* multi = curl_multi_init();
    if (!multi) return CURLE_OUT_OF_MEMORY;
    curl_multi_add_handle(multi, curl);
    {
        std::lock_guard<std::mutex> guard(InFlight().lock);
        InFlight().active.push_back(multi);
    }
    CURLcode result = CURLE_OK;
    bool finished = false;
    while (!finished) {
        if (Cancelled(request)) {
            result = CURLE_ABORTED_BY_CALLBACK;
            break;
        }
        int running = 0;
        CURLMcode code = curl_multi_perform(multi, &running);
        if (code != CURLM_OK) {
            result = CURLE_FAILED_INIT;
            break;
        }
        int left = 0;
        // Drains every pending message. With one easy handle, CURLMSG_DONE carries its final
        // result.
        while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
            if (message->msg == CURLMSG_DONE) {
                result = message->data.result;
                finished = true;
            }
        }
        // Nothing is running, yet no done message arrived; this is reported as an empty answer.
        if (!finished && running == 0) {
            result = CURLE_GOT_NOTHING;
            finished = true;
        }
        // Sleeps until the socket has news, a close wakes it, or a second
        // passes (curl's own time-outs are checked on each round).
        if (!finished) curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
    {
        std::lock_guard<std::mutex> guard(InFlight().lock);
        auto& active = InFlight().active;
        // The handle was pushed above and only this function removes it, so find always succeeds
        // here.
        active.erase(std::find(active.begin(), active.end(), multi));
    }
    curl_multi_remove_handle(multi, curl);
    curl_multi_cleanup(multi);
    return result;
}

// With a length, exactly that many UTF-16 units are copied into a terminated string before
// conversion. A DWORD(-1) length means the text ends at its null.
std::string Utf8(LPCWSTR text, DWORD length = DWORD(-1)) {
    if (!text) return {};
    if (length == DWORD(-1)) return platform::Utf8FromWide(text);
    std::u16string part(text, length);
    return platform::Utf8FromWide(part.c_str());
}

template <class T>
std::shared_ptr<T> Lookup(HINTERNET handle) {
    // The second LookupHandle separates the two failures. A live handle of another kind sets
    // ERROR_INTERNET_INCORRECT_HANDLE_TYPE, and an unknown handle sets ERROR_INVALID_HANDLE.
    auto object = std::dynamic_pointer_cast<T>(platform::LookupHandle(handle));
    if (!object) SetLastError(platform::LookupHandle(handle) ? ERROR_INTERNET_INCORRECT_HANDLE_TYPE : ERROR_INVALID_HANDLE);
    return object;
}

void InitialiseCurl() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Curl results mapped to WinINet error numbers. Any result not listed becomes
// ERROR_INTERNET_INTERNAL_ERROR.
DWORD ErrorOf(CURLcode code) {
    switch (code) {
    case CURLE_OPERATION_TIMEDOUT: return ERROR_INTERNET_TIMEOUT;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: return ERROR_INTERNET_NAME_NOT_RESOLVED;
    case CURLE_COULDNT_CONNECT: return ERROR_INTERNET_CANNOT_CONNECT;
    case CURLE_URL_MALFORMAT: return ERROR_INTERNET_INVALID_URL;
    case CURLE_UNSUPPORTED_PROTOCOL: return ERROR_INTERNET_UNRECOGNIZED_SCHEME;
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR: return ERROR_INTERNET_CONNECTION_RESET;
    case CURLE_PARTIAL_FILE:
    case CURLE_GOT_NOTHING: return ERROR_INTERNET_CONNECTION_ABORTED;
    case CURLE_WEIRD_SERVER_REPLY: return ERROR_HTTP_INVALID_SERVER_RESPONSE;
    case CURLE_WRITE_ERROR: return ERROR_NOT_ENOUGH_MEMORY;
    case CURLE_ABORTED_BY_CALLBACK: return ERROR_INTERNET_OPERATION_CANCELLED;
    default: return ERROR_INTERNET_INTERNAL_ERROR;
    }
}

// Appends each chunk to the kept body. Returning 0 instead of the chunk's size makes curl end with
// CURLE_WRITE_ERROR, which ErrorOf reports as ERROR_NOT_ENOUGH_MEMORY.
size_t TakeBody(char* data, size_t size, size_t count, void* user) {
    auto* request = static_cast<Request*>(user);
    size_t bytes = size * count;
    if (request->m_body.size() + bytes > kMaximumBody) return 0;  // ends the transfer with a write error
    request->m_body.append(data, bytes);
    return bytes;
}

size_t TakeHeader(char* data, size_t size, size_t count, void* user) {
    auto* request = static_cast<Request*>(user);
    std::string line(data, size * count);
    // A new status line (after a 100 Continue or a redirect) starts a new
    // set of headers.
    if (line.rfind("HTTP/", 0) == 0) {
        request->m_headers.clear();
        // The status text is whatever follows the second space. "HTTP/1.1 404 Not Found\r\n" gives
        // "Not Found", while "HTTP/2 200\r\n" has no second space and gives "".
        size_t first = line.find(' '), second = first == std::string::npos ? first : line.find(' ', first + 1);
        request->m_statusText = second == std::string::npos ? "" : line.substr(second + 1);
        while (!request->m_statusText.empty() &&
               (request->m_statusText.back() == '\r' || request->m_statusText.back() == '\n'))
            request->m_statusText.pop_back();
    }
    // Appended after any clear, so m_headers holds only the last answer's block, starting with its
    // status line.
    request->m_headers += line;
    return size * count;
}

// Runs the request's URL with the session's agent and proxy and the request's own time-outs, and
// fills the body, headers and status through the callbacks. The caller keeps `body` alive for the
// whole call, because curl reads POSTFIELDS from it without a copy.
bool Perform(Request& request, const std::string& extraHeaders, const std::string& body) {
    InitialiseCurl();
    CURL* curl = curl_easy_init();
    if (!curl) {
        SetLastError(ERROR_INTERNET_INTERNAL_ERROR);
        return false;
    }
    Session& session = *request.m_session;
    TimeOuts timeOuts = request.m_timeOuts;
    curl_easy_setopt(curl, CURLOPT_URL, request.m_url.c_str());
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, (request.m_flags & INTERNET_FLAG_NO_AUTO_REDIRECT) ? 0L : 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    // A connect time-out of 0 becomes 1 ms rather than curl's meaning of 0.
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(std::max<DWORD>(timeOuts.connect, 1)));
    // An answer that stalls for the receive time-out ends the request (the
    // low-speed check counts whole seconds).
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    // Rounds up to whole seconds, at least 1. For example, 60000 gives 60 s, 1500 gives 2 s and 0
    // gives 1 s.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, long(std::max<DWORD>((timeOuts.receive + 999) / 1000, 1)));
    if (!session.m_agent.empty()) curl_easy_setopt(curl, CURLOPT_USERAGENT, session.m_agent.c_str());
    // An empty CURLOPT_PROXY makes curl use no proxy at all. INTERNET_OPEN_TYPE_PRECONFIG sets
    // nothing and leaves curl's own choice.
    if (session.m_access == INTERNET_OPEN_TYPE_PROXY)
        curl_easy_setopt(curl, CURLOPT_PROXY, session.m_proxy.c_str());
    else if (session.m_access == INTERNET_OPEN_TYPE_DIRECT)
        curl_easy_setopt(curl, CURLOPT_PROXY, "");
    curl_slist* headers = nullptr;
    if (request.m_flags & INTERNET_FLAG_PRAGMA_NOCACHE) headers = curl_slist_append(headers, "Pragma: no-cache");
    size_t start = 0;
    // Splits the caller's headers at each LF, strips trailing CRs and skips empty lines. For
    // example, "A: 1\r\nB: 2\r\n" becomes two entries.
    while (start < extraHeaders.size()) {
        size_t end = extraHeaders.find('\n', start);
        if (end == std::string::npos) end = extraHeaders.size();
        std::string line = extraHeaders.substr(start, end - start);
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
        if (!line.empty()) headers = curl_slist_append(headers, line.c_str());
        start = end + 1;
    }
    if (headers) curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    if (request.m_verb == "POST") {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, long(body.size()));
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
    } else if (request.m_verb == "HEAD") {
        curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    } else if (request.m_verb != "GET") {
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.m_verb.c_str());
    }
    // Clears what an earlier send on this handle left, before the callbacks start writing.
    request.m_body.clear();
    request.m_headers.clear();
    request.m_read = 0;
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, TakeBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &request);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, TakeHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &request);
    CURLcode result = RunExchange(curl, request);
    long status = 0;
    // Read before cleanup, which frees the handle that holds it. It is kept only if the exchange
    // succeeded.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    if (result != CURLE_OK) {
        // A stalled answer is reported by the low-speed check as a time-out.
        SetLastError(ErrorOf(result));
        request.m_body.clear();
        return false;
    }
    request.m_status = status;
    request.m_sent = true;
    return true;
}

HINTERNET Register(std::shared_ptr<platform::KernelObject> object) {
    return static_cast<HINTERNET>(platform::RegisterHandle(std::move(object)));
}

}  // namespace

// Creates a session handle. A proxy name is required only with INTERNET_OPEN_TYPE_PROXY, and the
// remaining arguments are ignored.
HINTERNET InternetOpenW(LPCWSTR agent, DWORD accessType, LPCWSTR proxy, LPCWSTR, DWORD) {
    auto session = std::make_shared<Session>();
    session->m_agent = Utf8(agent);
    session->m_access = accessType;
    if (accessType == INTERNET_OPEN_TYPE_PROXY) {
        session->m_proxy = Utf8(proxy);
        if (session->m_proxy.empty()) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
    }
    return Register(session);
}

HINTERNET InternetConnectW(HINTERNET sessionHandle, LPCWSTR server, INTERNET_PORT port, LPCWSTR, LPCWSTR, DWORD service,
                           DWORD, ULONG_PTR) {
    auto session = Lookup<Session>(sessionHandle);
    if (!session) return nullptr;
    // Only the HTTP service is accepted. An invalid port number stands for the default HTTP port.
    if (!server || !*server || service != INTERNET_SERVICE_HTTP) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto connection = std::make_shared<Connection>();
    connection->m_session = session;
    connection->m_server = Utf8(server);
    connection->m_port = port == INTERNET_INVALID_PORT_NUMBER ? INTERNET_DEFAULT_HTTP_PORT : port;
    {
        // Taken because InternetSetOptionW writes these values under the same lock.
        std::lock_guard<std::mutex> guard(session->m_lock);
        connection->m_timeOuts = session->m_timeOuts;
    }
    return Register(connection);
}

HINTERNET HttpOpenRequestW(HINTERNET connectionHandle, LPCWSTR verb, LPCWSTR object, LPCWSTR, LPCWSTR, LPCWSTR*,
                           DWORD flags, ULONG_PTR) {
    auto connection = Lookup<Connection>(connectionHandle);
    if (!connection) return nullptr;
    auto request = std::make_shared<Request>();
    request->m_session = connection->m_session;
    request->m_connection = connection;
    request->m_flags = flags;
    request->m_verb = verb && *verb ? Utf8(verb) : "GET";
    std::string path = object && *object ? Utf8(object) : "/";
    // An empty object was replaced by "/" above, so path[0] always exists.
    if (path[0] != '/') path = "/" + path;
    bool secure = flags & INTERNET_FLAG_SECURE;
    std::string host = connection->m_server;
    // A bare IPv6 address goes in brackets.
    if (host.find(':') != std::string::npos && host[0] != '[') host = "[" + host + "]";
    request->m_url = (secure ? "https://" : "http://") + host + ":" + std::to_string(connection->m_port) + path;
    {
        std::lock_guard<std::mutex> guard(connection->m_lock);
        request->m_timeOuts = connection->m_timeOuts;
    }
    return Register(request);
}

BOOL HttpSendRequestW(HINTERNET requestHandle, LPCWSTR headers, DWORD headersLength, LPVOID optional,
                      DWORD optionalLength) {
    auto request = Lookup<Request>(requestHandle);
    if (!request) return FALSE;
    // The body is copied before the lock is taken. Perform then runs with the lock held, so
    // queries and reads on this handle from other threads wait until the exchange ends.
    std::string body = optional ? std::string(static_cast<const char*>(optional), optionalLength) : std::string();
    std::lock_guard<std::mutex> guard(request->m_lock);
    // A headers length of 0 means the headers text is null-terminated.
    return Perform(*request, Utf8(headers, headersLength == 0 ? DWORD(-1) : headersLength), body) ? TRUE : FALSE;
}

// Performs the request before it has a handle, so while it runs it can be cut short only by
// closing the session. On failure no handle is created.
HINTERNET InternetOpenUrlW(HINTERNET sessionHandle, LPCWSTR url, LPCWSTR headers, DWORD headersLength, DWORD flags,
                           ULONG_PTR) {
    auto session = Lookup<Session>(sessionHandle);
    if (!session) return nullptr;
    std::string address = Utf8(url);
    // The scheme check is a case-sensitive prefix test.
    if (address.rfind("http://", 0) != 0 && address.rfind("https://", 0) != 0) {
        SetLastError(ERROR_INTERNET_UNRECOGNIZED_SCHEME);
        return nullptr;
    }
    auto request = std::make_shared<Request>();
    request->m_session = session;
    request->m_flags = flags;
    request->m_url = address;
    {
        std::lock_guard<std::mutex> guard(session->m_lock);
        request->m_timeOuts = session->m_timeOuts;
    }
    if (!Perform(*request, Utf8(headers, headersLength == 0 ? DWORD(-1) : headersLength), {})) return nullptr;
    return Register(request);
}

// Answers only from the kept result of a successful send. The low 16 bits of infoLevel choose the
// value, and HTTP_QUERY_FLAG_NUMBER asks for it as a DWORD.
BOOL HttpQueryInfoW(HINTERNET requestHandle, DWORD infoLevel, LPVOID buffer, LPDWORD length, LPDWORD) {
    auto request = Lookup<Request>(requestHandle);
    if (!request) return FALSE;
    if (!length) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard<std::mutex> guard(request->m_lock);
    if (!request->m_sent) {
        SetLastError(ERROR_INTERNET_INCORRECT_HANDLE_STATE);
        return FALSE;
    }
    std::string value;
    bool number = infoLevel & HTTP_QUERY_FLAG_NUMBER;
    switch (infoLevel & 0xFFFF) {
    case HTTP_QUERY_STATUS_CODE: value = std::to_string(request->m_status); break;
    case HTTP_QUERY_STATUS_TEXT: value = request->m_statusText; break;
    case HTTP_QUERY_RAW_HEADERS_CRLF: value = request->m_headers; break;
    case HTTP_QUERY_CONTENT_LENGTH: {
        // The lowered copy has the same offsets as the original, since tolower maps each byte to
        // one byte. The leading LF always exists because the status line comes first. For example,
        // "\r\nContent-Length: 42\r\n" yields " 42" and then "42".
        std::string lower = request->m_headers;
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        size_t at = lower.find("\ncontent-length:");
        if (at == std::string::npos) {
            SetLastError(ERROR_HTTP_HEADER_NOT_FOUND);
            return FALSE;
        }
        size_t end = lower.find('\r', at);
        value = request->m_headers.substr(at + 16, end == std::string::npos ? std::string::npos : end - at - 16);
        value.erase(0, value.find_first_not_of(' '));
        break;
    }
    default: SetLastError(ERROR_HTTP_HEADER_NOT_FOUND); return FALSE;
    }
    if (number) {
        if (*length < sizeof(DWORD) || !buffer) {
            *length = sizeof(DWORD);
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return FALSE;
        }
        DWORD parsed = 0;
        for (char c : value) {
            // Parsing stops at the first non-digit, so "12abc" gives 12. It also stops once
            // another digit could pass 32 bits.
            if (c < '0' || c > '9' || parsed > 0xFFFFFFFFu / 10 - 1) break;
            parsed = parsed * 10 + DWORD(c - '0');
        }
        *static_cast<DWORD*>(buffer) = parsed;
        *length = sizeof(DWORD);
        return TRUE;
    }
    std::u16string text = platform::WideFromUtf8(value);
    // The size includes the terminator. On success *length excludes it, so "OK" needs 6 bytes and
    // reports 4.
    DWORD needed = DWORD((text.size() + 1) * sizeof(WCHAR));
    if (*length < needed || !buffer) {
        *length = needed;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memcpy(buffer, text.c_str(), needed);
    *length = needed - sizeof(WCHAR);
    return TRUE;
}

BOOL InternetQueryDataAvailable(HINTERNET requestHandle, LPDWORD available, DWORD, ULONG_PTR) {
    auto request = Lookup<Request>(requestHandle);
    if (!request || !available) return FALSE;
    std::lock_guard<std::mutex> guard(request->m_lock);
    *available = DWORD(request->m_body.size() - request->m_read);
    return TRUE;
}

BOOL InternetReadFile(HINTERNET requestHandle, LPVOID buffer, DWORD toRead, LPDWORD read) {
    auto request = Lookup<Request>(requestHandle);
    if (!request || !read || (toRead && !buffer)) {
        if (request) SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard<std::mutex> guard(request->m_lock);
    // Checked first, so once the handle, its connection or its session is closed, reads fail even
    // though the body is still held.
    if (Cancelled(*request)) {
        SetLastError(ERROR_INTERNET_OPERATION_CANCELLED);
        return FALSE;
    }
    if (!request->m_sent) {
        SetLastError(ERROR_INTERNET_INCORRECT_HANDLE_STATE);
        return FALSE;
    }
    // At the end of the body this copies nothing and still returns TRUE with *read set to 0.
    size_t count = std::min<size_t>(toRead, request->m_body.size() - request->m_read);
    std::memcpy(buffer, request->m_body.data() + request->m_read, count);
    request->m_read += count;
    *read = DWORD(count);
    return TRUE;
}

BOOL InternetSetOptionW(HINTERNET handle, DWORD option, LPVOID buffer, DWORD length) {
    // Works on any of the three handle kinds. A new value takes effect only for handles created
    // from it afterwards and, on a request, for its next send.
    auto object = Lookup<InternetObject>(handle);
    if (!object) return FALSE;
    if (!buffer || length < sizeof(DWORD)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    DWORD value = *static_cast<const DWORD*>(buffer);
    std::lock_guard<std::mutex> guard(object->m_lock);
    switch (option) {
    case INTERNET_OPTION_CONNECT_TIMEOUT: object->m_timeOuts.connect = value; return TRUE;
    case INTERNET_OPTION_RECEIVE_TIMEOUT:
    case INTERNET_OPTION_DATA_RECEIVE_TIMEOUT: object->m_timeOuts.receive = value; return TRUE;
    case INTERNET_OPTION_SEND_TIMEOUT:
    case INTERNET_OPTION_DATA_SEND_TIMEOUT: object->m_timeOuts.send = value; return TRUE;
    default: SetLastError(ERROR_INTERNET_INVALID_OPTION); return FALSE;
    }
}

// Closing a handle ends what runs on it, and on the handles under it, at
// once: their exchanges wake and give up with ERROR_INTERNET_OPERATION_CANCELLED.
BOOL InternetCloseHandle(HINTERNET handle) {
    auto object = Lookup<InternetObject>(handle);
    if (!object) return FALSE;
    // The flag is set before the wake-up, so every woken loop already sees it. The shared pointers
    // held by a running exchange keep the object alive after UnregisterHandle.
    object->m_closed = true;
    WakeExchanges();
    return platform::UnregisterHandle(handle) ? TRUE : FALSE;
}

// Fills fixed version fields and an empty service-pack string; other fields are left as the caller
// passed them.
BOOL GetVersionExW(OSVERSIONINFOW* info) {
    if (!info) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    info->dwMajorVersion = 5;
    info->dwMinorVersion = 1;
    info->dwBuildNumber = 1700;
    info->dwPlatformId = VER_PLATFORM_WIN32_CE;
    info->szCSDVersion[0] = 0;
    return TRUE;
}

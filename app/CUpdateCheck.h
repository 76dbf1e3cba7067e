// The daily update check: asks the configured web server for the newest
// build number. The request runs on a worker thread with short time-outs,
// so an unreachable server never freezes the screen; the result is posted
// to a window, which shows the notice and stores the time of the check.
//
// Only a 200 answer counts; its body is read to at most a few dozen bytes
// and its leading number parsed with a length bound. Anything else is a
// failed check (0).
#pragma once

#include <mutex>
#include <thread>

#include "core/CString.h"
#include "platform/Win32.h"

class CUpdateCheck {
public:
    static constexpr int kBuild = 1020;
    static constexpr DWORD kTimeoutMilliseconds = 10000;

    struct Address {
        CString host;
        INTERNET_PORT port = INTERNET_DEFAULT_HTTP_PORT;
        CString path{u"/newpda_ppc.php"};
    };
    // "host", "host:port", "host/path" or "host:port/path" (an "http://" in
    // front is allowed); false for an empty or malformed text.
    static bool ParseAddress(const CString& text, Address& address);
    // The leading decimal number of an answer's body; 0 when there is none
    // or it is longer than 9 digits.
    static int ParseBuild(const char* data, size_t size);
    // The extra request header, naming this build and the system.
    static CString UserAgentHeader();
    // Blocking: asks the server; the build number, or 0 on any failure.
    static int Fetch(const Address& address);

    CUpdateCheck() = default;
    ~CUpdateCheck();
    CUpdateCheck(const CUpdateCheck&) = delete;
    CUpdateCheck& operator=(const CUpdateCheck&) = delete;

    // Starts a check unless one runs; its end posts `message` to `window`
    // with wParam the build number (0: failed).
    bool Start(const Address& address, HWND window, UINT message);
    // Waits for a running check to end.
    void Wait();

private:
    std::mutex m_lock;
    std::thread m_worker;
    bool m_running = false;
};

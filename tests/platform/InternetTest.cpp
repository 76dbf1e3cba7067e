// The WinINet subset against the loopback peer server: status, headers,
// a body read in pieces, time-outs, refusals and a proxy.
#include <gtest/gtest.h>

#include <future>
#include <string>

#include "platform/Win32.h"
#include "tests/support/PeerServer.h"

namespace {

// Holds what one GET through Get ends with: whether HttpSendRequestW succeeded and the error when
// it did not. On success it also holds the numeric status and the whole body.
struct Answer {
    BOOL sent = FALSE;
    DWORD error = 0;
    DWORD status = 0;
    std::string body;
};

// Sends a GET for `path` from a worker thread; the server side is the
// test's to play.
std::future<Answer> Get(HINTERNET session, u_short port, LPCWSTR path, DWORD readSize = 100) {
    // The exchange runs on its own thread because the test thread plays the server. The future
    // yields the Answer only after the request and connection handles are closed.
    return std::async(std::launch::async, [=] {
        Answer answer;
        HINTERNET connection = InternetConnectW(session, u"127.0.0.1", port, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0);
        HINTERNET request = HttpOpenRequestW(connection, u"GET", path, nullptr, nullptr, nullptr,
                                             INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_PRAGMA_NOCACHE, 0);
        LPCWSTR agent = u"User-Agent: Mozilla/4.0 (compatible; zavopdappc1020; Windows CE 5.1)\r\n";
        // DWORD(-1) as the headers length means the headers string is null-terminated, so its
        // length is counted from the text.
        answer.sent = HttpSendRequestW(request, agent, DWORD(-1), nullptr, 0);
        answer.error = answer.sent ? 0 : GetLastError();
        if (answer.sent) {
            DWORD size = sizeof(answer.status);
            // HTTP_QUERY_FLAG_NUMBER makes the status come back as a DWORD in answer.status rather
            // than as text.
            EXPECT_TRUE(HttpQueryInfoW(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &answer.status, &size,
                                       nullptr));
            std::string piece(readSize, '\0');
            DWORD read = 0;
            // The body is read in pieces of up to readSize bytes until a call succeeds with zero
            // bytes, which marks the end. For the 2500-byte body with the default of 100, that
            // takes at least 25 non-empty reads before the zero one.
            while (InternetReadFile(request, piece.data(), readSize, &read) && read > 0) {
                EXPECT_LE(read, readSize);
                answer.body.append(piece.data(), read);
            }
        }
        InternetCloseHandle(request);
        InternetCloseHandle(connection);
        return answer;
    });
}

// Waits for the first connection, then waits for more bytes up to 100 times, 100 ms each, until
// the blank line ending a request head has arrived. It returns whatever has arrived without
// failing, so callers check the content.
std::string RequestHead(PeerServer& server) {
    EXPECT_TRUE(server.WaitForConnections(1));
    for (int i = 0; i < 100 && server.Received(0).find("\r\n\r\n") == std::string::npos; ++i) server.WaitForBytes(0, server.Received(0).size() + 1, 100);
    return server.Received(0);
}

}  // namespace

TEST(Internet, GetReadsStatusAndBodyInPieces) {
    PeerServer server;
    HINTERNET session = InternetOpenW(u"Zavo for PDA", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
    ASSERT_NE(session, nullptr);
    auto pending = Get(session, server.Port(), u"/newpda_ppc.php");
    std::string head = RequestHead(server);
    EXPECT_EQ(head.rfind("GET /newpda_ppc.php HTTP/1.1\r\n", 0), 0u) << head;
    EXPECT_NE(head.find("User-Agent: Mozilla/4.0 (compatible; zavopdappc1020; Windows CE 5.1)\r\n"), std::string::npos);
    EXPECT_NE(head.find("Pragma: no-cache\r\n"), std::string::npos);
    std::string body(2500, 'x');
    // The body cycles through the alphabet, so a dropped, repeated or reordered piece would change
    // it.
    for (size_t i = 0; i < body.size(); ++i) body[i] = char('a' + i % 26);
    server.Send(0, "HTTP/1.0 200 OK\r\nContent-Length: 2500\r\n\r\n" + body);
    // Closing after the answer ends the stream as well as meeting the Content-Length.
    server.Close(0);
    Answer answer = pending.get();
    EXPECT_TRUE(answer.sent);
    EXPECT_EQ(answer.status, HTTP_STATUS_OK);
    EXPECT_EQ(answer.body, body);
    InternetCloseHandle(session);
}

TEST(Internet, OtherStatusesReachTheCaller) {
    PeerServer server;
    HINTERNET session = InternetOpenW(u"Zavo for PDA", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
    auto pending = Get(session, server.Port(), u"/missing");
    RequestHead(server);
    // A 404 is not a send failure: the send succeeds, and the status and body reach the caller
    // like any other answer.
    server.Send(0, "HTTP/1.1 404 Not Found\r\nContent-Length: 3\r\nConnection: close\r\n\r\n404");
    server.Close(0);
    Answer answer = pending.get();
    EXPECT_TRUE(answer.sent);
    EXPECT_EQ(answer.status, HTTP_STATUS_NOT_FOUND);
    EXPECT_EQ(answer.body, "404");
    InternetCloseHandle(session);
}

TEST(Internet, AnAnswerThatNeverComesTimesOut) {
    PeerServer server;
    HINTERNET session = InternetOpenW(u"Zavo for PDA", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
    DWORD timeOut = 1000;
    // The receive timeout is set on the session, and both requests made under it below are cut off
    // by it.
    EXPECT_TRUE(InternetSetOptionW(session, INTERNET_OPTION_RECEIVE_TIMEOUT, &timeOut, sizeof(timeOut)));
    {
        SCOPED_TRACE("no answer at all");
        // The server accepts but never writes, so the send itself times out and never reports
        // success.
        auto pending = Get(session, server.Port(), u"/");
        Answer answer = pending.get();
        EXPECT_FALSE(answer.sent);
        EXPECT_EQ(answer.error, ERROR_INTERNET_TIMEOUT);
    }
    {
        SCOPED_TRACE("an answer whose body never ends");
        auto pending = Get(session, server.Port(), u"/");
        // The second GET is connection 1 on the same server, since connection 0 is left over from
        // the first case.
        ASSERT_TRUE(server.WaitForConnections(2));
        // The head promises 100 bytes, but only the 13 of "only a little" follow and the
        // connection stays open. The send fails with a timeout rather than succeeding with a short
        // body.
        server.Send(1, "HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\nonly a little");
        Answer answer = pending.get();
        EXPECT_FALSE(answer.sent);
        EXPECT_EQ(answer.error, ERROR_INTERNET_TIMEOUT);
    }
    InternetCloseHandle(session);
}

TEST(Internet, RefusalsAndBadCallsGiveWinInetErrors) {
    u_short closedPort;
    {
        // A server made and destroyed in this block leaves a port with nothing listening, so
        // connecting to it is refused.
        PeerServer gone;
        closedPort = gone.Port();
    }
    HINTERNET session = InternetOpenW(u"Zavo for PDA", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
    Answer refused = Get(session, closedPort, u"/").get();
    EXPECT_FALSE(refused.sent);
    EXPECT_EQ(refused.error, ERROR_INTERNET_CANNOT_CONNECT);

    // An ftp URL is refused with the unrecognised-scheme error.
    EXPECT_EQ(InternetOpenUrlW(session, u"ftp://127.0.0.1/file", nullptr, 0, 0, 0), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INTERNET_UNRECOGNIZED_SCHEME);
    DWORD value = 0, size = sizeof(value);
    // Status queries need a request handle, so a session handle gives the wrong-handle-type error.
    EXPECT_FALSE(HttpQueryInfoW(session, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &value, &size, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
    HINTERNET connection = InternetConnectW(session, u"127.0.0.1", closedPort, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0);
    // A null verb is accepted. The request is never sent, so reading it fails for the handle's
    // state rather than for the closed port.
    HINTERNET request = HttpOpenRequestW(connection, nullptr, u"/", nullptr, nullptr, nullptr, 0, 0);
    DWORD read = 0;
    char buffer[4];
    EXPECT_FALSE(InternetReadFile(request, buffer, sizeof(buffer), &read));  // nothing sent yet
    EXPECT_EQ(GetLastError(), ERROR_INTERNET_INCORRECT_HANDLE_STATE);
    // An option number the layer does not know is refused.
    EXPECT_FALSE(InternetSetOptionW(request, 999, &value, sizeof(value)));
    EXPECT_TRUE(InternetCloseHandle(request));
    // A second close of the same handle fails, because the first one made it unknown.
    EXPECT_FALSE(InternetCloseHandle(request));
    InternetCloseHandle(connection);
    InternetCloseHandle(session);
    // A null handle is refused too.
    EXPECT_FALSE(InternetReadFile(nullptr, buffer, sizeof(buffer), &read));
}

TEST(Internet, AProxyAndAWholeUrlAreHonoured) {
    PeerServer proxy;
    std::string address = "127.0.0.1:" + std::to_string(proxy.Port());
    // The proxy is named host:port in plain ASCII, so copying the characters one by one into a
    // u16string is enough.
    std::u16string proxyName(address.begin(), address.end());
    HINTERNET session = InternetOpenW(u"Zavo for PDA", INTERNET_OPEN_TYPE_PROXY, proxyName.c_str(), nullptr, 0);
    ASSERT_NE(session, nullptr);
    auto pending = std::async(std::launch::async, [&] {
        // The .invalid host cannot resolve, so success shows that the request went to the proxy
        // with the whole URL in the request line.
        return InternetOpenUrlW(session, u"http://update.invalid/newpda_ppc.php", nullptr, 0, 0, 0);
    });
    std::string head = RequestHead(proxy);
    EXPECT_EQ(head.rfind("GET http://update.invalid/newpda_ppc.php HTTP/1.1\r\n", 0), 0u) << head;
    // The session's agent name becomes the User-Agent header when the request adds none.
    EXPECT_NE(head.find("User-Agent: Zavo for PDA\r\n"), std::string::npos);
    proxy.Send(0, "HTTP/1.0 200 OK\r\n\r\n1021");
    proxy.Close(0);
    HINTERNET request = pending.get();
    ASSERT_NE(request, nullptr);
    WCHAR text[8];
    DWORD size = sizeof(text);
    // Without FLAG_NUMBER the status comes back as text. size counts bytes, so the 8 WCHARs of
    // text give 16.
    EXPECT_TRUE(HttpQueryInfoW(request, HTTP_QUERY_STATUS_CODE, text, &size, nullptr));
    EXPECT_EQ(std::u16string(text), u"200");
    // Two bytes cannot hold "200" and its terminator. The call fails with
    // ERROR_INSUFFICIENT_BUFFER and sets size to the 8 bytes needed: four WCHARs of 2 bytes each.
    size = 2;
    EXPECT_FALSE(HttpQueryInfoW(request, HTTP_QUERY_STATUS_CODE, text, &size, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(size, 8u);
    DWORD available = 0;
    // The body after the head is the four bytes of "1021", and the available count matches it
    // exactly.
    EXPECT_TRUE(InternetQueryDataAvailable(request, &available, 0, 0));
    EXPECT_EQ(available, 4u);
    InternetCloseHandle(request);
    InternetCloseHandle(session);
}

// Another thread closes a handle while an exchange waits on a server that
// stalls: the exchange gives up with ERROR_INTERNET_OPERATION_CANCELLED
// (the receive time-out is a minute, so a time-out would show as another
// error), and the server sees the connection go.
TEST(Internet, ClosingAHandleFromAnotherThreadCutsTheExchangeShort) {
    // Names which handle the test thread closes: the request itself, the connection above it, or
    // the session at the top.
    enum class Closed { Request, Connection, Session };
    struct Case {
        const char* what;
        Closed closed;
        bool partBody;  // the server sends the head and part of the body
        bool wholeUrl;  // InternetOpenUrlW rather than a request
    };
    const Case cases[] = {
        {"the request, while waiting for an answer", Closed::Request, false, false},
        {"the request, in the middle of the body", Closed::Request, true, false},
        {"the connection, while waiting for an answer", Closed::Connection, false, false},
        {"the session, under a whole-URL request", Closed::Session, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PeerServer server;
        HINTERNET session = InternetOpenW(u"Zavo for PDA", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
        HINTERNET connection = InternetConnectW(session, u"127.0.0.1", server.Port(), nullptr, nullptr,
                                                INTERNET_SERVICE_HTTP, 0, 0);
        HINTERNET request = HttpOpenRequestW(connection, u"GET", u"/slow", nullptr, nullptr, nullptr, 0, 0);
        std::string address = "http://127.0.0.1:" + std::to_string(server.Port()) + "/slow";
        std::u16string url(address.begin(), address.end());
        // The exchange runs on a worker so the test thread can close a handle while the worker
        // waits. The worker returns success, or on failure the error read on its own thread.
        auto pending = std::async(std::launch::async, [&] {
            bool ok = c.wholeUrl ? InternetOpenUrlW(session, url.c_str(), nullptr, 0, 0, 0) != nullptr
                                 : HttpSendRequestW(request, nullptr, 0, nullptr, 0) == TRUE;
            return std::make_pair(ok, ok ? DWORD(0) : GetLastError());
        });
        // Waiting for the whole head means the request has been sent before any handle is closed.
        RequestHead(server);
        if (c.partBody) {
            // A Content-Length of 1000 with only a few bytes sent keeps the exchange waiting for
            // the rest of the body.
            server.Send(0, "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\nthe first few bytes");
        }
        // Closing the connection or the session must also cut off the request under it.
        HINTERNET closed = c.closed == Closed::Request ? request : c.closed == Closed::Connection ? connection : session;
        EXPECT_TRUE(InternetCloseHandle(closed));
        auto [ok, error] = pending.get();
        EXPECT_FALSE(ok);
        EXPECT_EQ(error, ERROR_INTERNET_OPERATION_CANCELLED);
        // The server must see the client side close, so the cancel drops the socket as well as
        // ending the call.
        EXPECT_TRUE(server.WaitForClientClose(0));
        if (c.closed != Closed::Request) {
            // What lay under the closed handle is unusable now.
            DWORD read = 0;
            char buffer[4];
            // Only the request's parent was closed. Reading the request reports the cancel rather
            // than a bad handle, and the request is still closed afterwards.
            EXPECT_FALSE(InternetReadFile(request, buffer, sizeof buffer, &read));
            EXPECT_EQ(GetLastError(), ERROR_INTERNET_OPERATION_CANCELLED);
            InternetCloseHandle(request);
        }
        // Every handle the case did not close is closed here, so the next case starts with none
        // open.
        if (c.closed != Closed::Connection) InternetCloseHandle(connection);
        if (c.closed != Closed::Session) InternetCloseHandle(session);
    }
}

TEST(Internet, TheSystemVersionIsTheHandhelds) {
    OSVERSIONINFOW info{};
    info.dwOSVersionInfoSize = sizeof(info);
    ASSERT_TRUE(GetVersionExW(&info));
    // The layer reports version 5.1 with the Windows CE platform id, and a null argument is
    // refused.
    EXPECT_EQ(info.dwMajorVersion, 5u);
    EXPECT_EQ(info.dwMinorVersion, 1u);
    EXPECT_EQ(info.dwPlatformId, VER_PLATFORM_WIN32_CE);
    EXPECT_FALSE(GetVersionExW(nullptr));
}

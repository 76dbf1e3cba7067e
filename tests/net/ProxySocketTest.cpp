#include <gtest/gtest.h>

#include <climits>
#include <memory>

#include "net/CHTTPProxySocket.h"
#include "net/CSOCKS4ProxySocket.h"
#include "net/CSOCKS5ProxySocket.h"
#include "tests/net/SocketTesting.h"
#include "tests/support/FakeProxy.h"
#include "tests/support/PeerServer.h"

namespace {

// Builds a byte string from int values, each cut to a char, so protocol bytes can be written as
// numbers.
std::string Bytes(std::initializer_list<int> values) {
    std::string result;
    for (int value : values) result.push_back(static_cast<char>(value));
    return result;
}

const std::string kHttpGranted = "HTTP/1.0 200 Connection established\r\n\r\n";
const std::string kSocks4Granted = Bytes({0x00, 0x5A, 0, 0, 0, 0, 0, 0});
const std::string kSocks5Accepted = Bytes({0x05, 0x00});
const std::string kSocks5Granted = Bytes({0x05, 0x00, 0x00, 0x01, 127, 0, 0, 1, 0x14, 0x46});

class ProxySocketTest : public ::testing::Test {
protected:
    // Every fixture test can resolve the peer's name; other names find no entry.
    void SetUp() override { hosts.Add("peer.zavo.test", "127.0.0.1"); }
    void TearDown() override {
        // The socket is deleted on the loop thread while the members it was given still exist.
        if (socket_) OnLoop(loop, [this] { socket_.reset(); });
    }

    // Builds a proxy socket of the given kind that talks to proxyHost:proxyPort and reports to the
    // recorder, then creates it unbound but unconnected; the fixture owns it.
    template <class Socket>
    Socket& Make(u_short proxyPort, const WCHAR* proxyHost = u"127.0.0.1") {
        auto socket = std::make_unique<Socket>(&events, CString(proxyHost), proxyPort, loop.GetMessageQueue());
        Socket& made = *socket;
        socket_ = std::move(socket);
        events.socket = socket_.get();
        EXPECT_EQ(made.Create(0, SOCK_STREAM, nullptr), 0);
        return made;
    }

    // The first event besides the repeated ready-to-send ones must be the
    // handshake's end, reported once with `error`.
    void ExpectHandshakeEnd(int error) {
        // Waits for the first Connect, then sleeps so that a second Connect would have time to
        // arrive before the count is checked.
        ASSERT_TRUE(events.WaitForCount(EventKind::Connect, 1));
        Sleep(250);
        std::vector<SocketEvent> seen = events.EventsBesidesSend();
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(seen[0].kind, EventKind::Connect);
        EXPECT_EQ(seen[0].error, error);
        EXPECT_EQ(events.Count(EventKind::Connect), 1u);
    }

    // Bytes flow both ways once the tunnel is open.
    void ExpectTunnel(CSocket& socket) {
        // The target is reached only through the tunnel, so its first accepted connection is index
        // 0.
        ASSERT_TRUE(server.WaitForConnections(1));
        ASSERT_TRUE(server.Send(0, "hello"));
        EXPECT_TRUE(events.WaitForData(5));
        EXPECT_EQ(events.Data(), "hello");
        // Send runs on the loop thread as owners call it, and all 4 bytes go through in one call.
        OnLoop(loop, [&] { EXPECT_EQ(socket.Send("ping", 4, 0), 4); });
        EXPECT_TRUE(server.WaitForBytes(0, 4));
        EXPECT_EQ(server.Received(0), "ping");
    }

    CMessageLoop loop;
    EventRecorder events;
    PeerServer server;  // the target behind the proxy
    HostTable hosts;
    // Held as the CSocket base so TearDown resets any proxy kind the same way.
    std::unique_ptr<CSocket> socket_;
};

}  // namespace

TEST_F(ProxySocketTest, HttpRequestAlwaysNamesPort443) {
    FakeProxy proxy(ProxyKind::Http, {kHttpGranted});
    CHTTPProxySocket& socket = Make<CHTTPProxySocket>(proxy.Port());
    // WSAEWOULDBLOCK: the handshake finishes later and is signalled by a Connect event.
    EXPECT_EQ(socket.Connect(u"server", 5190), WSAEWOULDBLOCK);
    ASSERT_TRUE(proxy.WaitForRequests(1));
    // The port is 443 whatever Connect was given, here 5190, and the target name goes into the
    // request unresolved.
    EXPECT_EQ(proxy.Requests()[0],
              "CONNECT server:443 HTTP/1.0\r\nConnection: Keep-Alive\r\nUser-agent: Mozilla/4.0\r\n\r\n");
    EXPECT_TRUE(hosts.Asked().empty());  // the proxy resolves the name, not the client
}

TEST_F(ProxySocketTest, HttpGrantOpensTheTunnel) {
    // The last argument points the fake proxy at the peer server, so a granted tunnel reaches the
    // server.
    FakeProxy proxy(ProxyKind::Http, {kHttpGranted}, server.Port());
    CHTTPProxySocket& socket = Make<CHTTPProxySocket>(proxy.Port());
    EXPECT_EQ(socket.Connect(u"peer.zavo.test", server.Port()), WSAEWOULDBLOCK);
    ExpectHandshakeEnd(0);
    EXPECT_EQ(socket.IsGranted(), 1);
    ExpectTunnel(socket);
}

TEST_F(ProxySocketTest, HttpRefusalReachesTheOwnerAsConnectionRefused) {
    // A 407 status ends the handshake with WSAECONNREFUSED.
    FakeProxy proxy(ProxyKind::Http, {"HTTP/1.1 407 Proxy Authentication Required\r\n\r\n"});
    CHTTPProxySocket& socket = Make<CHTTPProxySocket>(proxy.Port());
    socket.Connect(u"server", 5190);
    ExpectHandshakeEnd(WSAECONNREFUSED);
    EXPECT_EQ(socket.IsGranted(), 0);
    // The refusing answer is not passed on as received data.
    EXPECT_EQ(events.Count(EventKind::Receive), 0u);
}

TEST_F(ProxySocketTest, HttpBytesAfterTheAnswerReachTheOwner) {
    // Bytes after the empty line that ends the answer belong to the tunnel and reach the owner as
    // its 15 received bytes.
    FakeProxy proxy(ProxyKind::Http, {"HTTP/1.0 200 OK\r\nProxy-agent: test\r\n\r\nfrom the server"});
    CHTTPProxySocket& socket = Make<CHTTPProxySocket>(proxy.Port());
    socket.Connect(u"server", 5190);
    ExpectHandshakeEnd(0);
    EXPECT_TRUE(events.WaitForData(15));
    EXPECT_EQ(events.Data(), "from the server");
}

TEST_F(ProxySocketTest, HttpAnswerWithoutEndIsRefused) {
    // The answer has no empty line within kAnswerSize bytes, so the socket gives up with
    // WSAECONNREFUSED.
    FakeProxy proxy(ProxyKind::Http, {"HTTP/1.0 200 OK\r\n" + std::string(CHTTPProxySocket::kAnswerSize, 'x')});
    CHTTPProxySocket& socket = Make<CHTTPProxySocket>(proxy.Port());
    socket.Connect(u"server", 5190);
    ExpectHandshakeEnd(WSAECONNREFUSED);
    EXPECT_EQ(socket.IsGranted(), 0);
}

// Each proxy's answers split in two pieces that arrive apart: the socket
// waits for the rest instead of judging a piece.
TEST_F(ProxySocketTest, AnswersArrivingInPiecesAreWaitedFor) {
    // One case per proxy kind; SOCKS5 needs two answers, one for each exchange.
    struct Case {
        ProxyKind kind;
        std::vector<std::string> answers;
    } cases[] = {
        {ProxyKind::Http, {kHttpGranted}},
        {ProxyKind::Socks4, {kSocks4Granted}},
        {ProxyKind::Socks5, {kSocks5Accepted, kSocks5Granted}},
    };
    for (const Case& c : cases) {
        // A fresh recorder, proxy and socket per case; the socket is reset on the loop thread
        // before the recorder leaves scope.
        EventRecorder recorder;
        // Delivery::InPieces splits each answer so the socket first sees an incomplete one.
        FakeProxy proxy(c.kind, c.answers, 0, Delivery::InPieces);
        std::unique_ptr<CProxySocket> socket;
        if (c.kind == ProxyKind::Http)
            socket = std::make_unique<CHTTPProxySocket>(&recorder, CString(u"127.0.0.1"), proxy.Port(), loop.GetMessageQueue());
        else if (c.kind == ProxyKind::Socks4)
            socket = std::make_unique<CSOCKS4ProxySocket>(&recorder, CString(u"127.0.0.1"), proxy.Port(), loop.GetMessageQueue());
        else
            socket = std::make_unique<CSOCKS5ProxySocket>(&recorder, CString(u"127.0.0.1"), proxy.Port(), loop.GetMessageQueue());
        ASSERT_EQ(socket->Create(0, SOCK_STREAM, nullptr), 0);
        socket->Connect(u"peer.zavo.test", 5190);
        // The kind is streamed into the failure message to tell the cases apart.
        ASSERT_TRUE(recorder.WaitForCount(EventKind::Connect, 1)) << static_cast<int>(c.kind);
        EXPECT_EQ(recorder.EventsBesidesSend()[0].error, 0) << static_cast<int>(c.kind);
        EXPECT_EQ(socket->IsGranted(), 1) << static_cast<int>(c.kind);
        OnLoop(loop, [&] { socket.reset(); });
    }
}

TEST_F(ProxySocketTest, HttpHostNameTooLongForTheRequestIsNotSent) {
    FakeProxy proxy(ProxyKind::Http, {kHttpGranted});
    CHTTPProxySocket& socket = Make<CHTTPProxySocket>(proxy.Port());
    // One byte past the 180-byte host limit of FormatRequest, so the Connect event carries
    // WSAENAMETOOLONG and the proxy receives nothing within 200.
    std::u16string host(181, u'h');
    socket.Connect(host.c_str(), 5190);
    ExpectHandshakeEnd(WSAENAMETOOLONG);
    EXPECT_FALSE(proxy.WaitForRequests(1, 200));
}

TEST_F(ProxySocketTest, ConnectFailsWithTwoWhenTheProxyCannotBeReached) {
    // The proxy's own name does not resolve, so Connect fails at once with kConnectFailed instead
    // of WSAEWOULDBLOCK, and no event follows.
    CHTTPProxySocket& socket = Make<CHTTPProxySocket>(1080, u"proxy.nowhere.test");
    EXPECT_EQ(socket.Connect(u"server", 5190), CProxySocket::kConnectFailed);
    Sleep(250);
    EXPECT_TRUE(events.Events().empty());
}

TEST_F(ProxySocketTest, AFailedConnectionToTheProxyReachesTheOwner) {
    // Nothing listens on the proxy port; Connect still returns WSAEWOULDBLOCK and the refusal
    // arrives later as the handshake's Connect error.
    CSOCKS5ProxySocket& socket = Make<CSOCKS5ProxySocket>(UnusedPort());
    EXPECT_EQ(socket.Connect(u"peer.zavo.test", 5190), WSAEWOULDBLOCK);
    ExpectHandshakeEnd(WSAECONNREFUSED);
}

TEST_F(ProxySocketTest, AProxyHangingUpReachesTheOwnersOnClose) {
    // The peer server plays a proxy that reads the request and hangs up.
    CHTTPProxySocket& socket = Make<CHTTPProxySocket>(server.Port());
    socket.Connect(u"server", 5190);
    // The request is 74 fixed bytes plus the 6-byte host "server", so 80 bytes means it arrived
    // whole before the server hangs up.
    ASSERT_TRUE(server.WaitForBytes(0, 74 + 6));
    server.Close(0);
    ASSERT_TRUE(events.WaitForCount(EventKind::Close, 1));
    // Hanging up mid-handshake gives a Close without any Connect event.
    EXPECT_EQ(events.Count(EventKind::Connect), 0u);
}

TEST_F(ProxySocketTest, Socks4RequestCarriesTheResolvedTarget) {
    FakeProxy proxy(ProxyKind::Socks4, {kSocks4Granted});
    CSOCKS4ProxySocket& socket = Make<CSOCKS4ProxySocket>(proxy.Port());
    // The SOCKS4 socket resolves the target itself and puts its address in the request.
    EXPECT_EQ(socket.Connect(u"peer.zavo.test", 5190), WSAEWOULDBLOCK);
    ASSERT_TRUE(proxy.WaitForRequests(1));
    EXPECT_EQ(proxy.Requests()[0], Bytes({
                                       0x04,              // version
                                       0x01,              // connect
                                       0x14, 0x46,        // port 5190
                                       127, 0, 0, 1,      // address
                                       0x00,              // empty user id
                                   }));
}

TEST_F(ProxySocketTest, Socks4GrantOpensTheTunnel) {
    FakeProxy proxy(ProxyKind::Socks4, {kSocks4Granted}, server.Port());
    CSOCKS4ProxySocket& socket = Make<CSOCKS4ProxySocket>(proxy.Port());
    socket.Connect(u"peer.zavo.test", server.Port());
    ExpectHandshakeEnd(0);
    EXPECT_EQ(socket.IsGranted(), 1);
    ExpectTunnel(socket);
}

TEST_F(ProxySocketTest, Socks4BytesAfterTheAnswerReachTheOwner) {
    // Three bytes sent after the 8-byte grant reach the owner as data.
    FakeProxy proxy(ProxyKind::Socks4, {kSocks4Granted + "xyz"});
    CSOCKS4ProxySocket& socket = Make<CSOCKS4ProxySocket>(proxy.Port());
    socket.Connect(u"peer.zavo.test", 5190);
    ExpectHandshakeEnd(0);
    EXPECT_TRUE(events.WaitForData(3));
    EXPECT_EQ(events.Data(), "xyz");
}

TEST_F(ProxySocketTest, Socks4RefusalReachesTheOwnerOnce) {
    // A second byte of 0x5B refuses; the owner gets one Connect event with WSAECONNREFUSED.
    FakeProxy proxy(ProxyKind::Socks4, {Bytes({0x00, 0x5B, 0, 0, 0, 0, 0, 0})});
    CSOCKS4ProxySocket& socket = Make<CSOCKS4ProxySocket>(proxy.Port());
    socket.Connect(u"peer.zavo.test", 5190);
    ExpectHandshakeEnd(WSAECONNREFUSED);
    EXPECT_EQ(socket.IsGranted(), 0);
}

TEST_F(ProxySocketTest, Socks4TargetThatDoesNotResolveSendsNoRequest) {
    FakeProxy proxy(ProxyKind::Socks4, {kSocks4Granted});
    CSOCKS4ProxySocket& socket = Make<CSOCKS4ProxySocket>(proxy.Port());
    // The lookup fails before any request is sent, so the handshake ends with WSAHOST_NOT_FOUND
    // and the proxy gets nothing.
    socket.Connect(u"nowhere.zavo.test", 5190);
    ExpectHandshakeEnd(WSAHOST_NOT_FOUND);
    EXPECT_FALSE(proxy.WaitForRequests(1, 200));
}

TEST_F(ProxySocketTest, Socks5GreetsThenRequestsByAddress) {
    FakeProxy proxy(ProxyKind::Socks5, {kSocks5Accepted, kSocks5Granted}, server.Port());
    CSOCKS5ProxySocket& socket = Make<CSOCKS5ProxySocket>(proxy.Port());
    EXPECT_EQ(socket.Connect(u"peer.zavo.test", server.Port()), WSAEWOULDBLOCK);
    // Two requests: the greeting and, once it is accepted, the connect request with the resolved
    // address and the server's port, high byte first.
    ASSERT_TRUE(proxy.WaitForRequests(2));
    std::vector<std::string> requests = proxy.Requests();
    EXPECT_EQ(requests[0], Bytes({0x05, 0x01, 0x00}));  // version 5, one method: no authentication
    EXPECT_EQ(requests[1], Bytes({
                               0x05,                                              // version
                               0x01,                                              // connect
                               0x00,                                              // reserved
                               0x01,                                              // IPv4 address
                               127, 0, 0, 1,                                      // address
                               server.Port() >> 8, server.Port() & 0xFF,          // port
                           }));
    ExpectHandshakeEnd(0);
    EXPECT_EQ(socket.IsGranted(), 1);
    // kGranted is the stage reached after the second answer.
    EXPECT_EQ(socket.GetStage(), CSOCKS5ProxySocket::kGranted);
    ExpectTunnel(socket);
}

TEST_F(ProxySocketTest, Socks5RefusedGreetingStopsTheNegotiation) {
    // 0xFF accepts none of the offered methods, so nothing follows the greeting and the stage
    // returns to kIdle.
    FakeProxy proxy(ProxyKind::Socks5, {Bytes({0x05, 0xFF})});
    CSOCKS5ProxySocket& socket = Make<CSOCKS5ProxySocket>(proxy.Port());
    socket.Connect(u"peer.zavo.test", 5190);
    ExpectHandshakeEnd(WSAECONNREFUSED);
    EXPECT_EQ(socket.GetStage(), CSOCKS5ProxySocket::kIdle);
    EXPECT_EQ(proxy.Requests().size(), 1u);
    EXPECT_EQ(proxy.Unexpected(), "");
}

TEST_F(ProxySocketTest, Socks5AnswerCarryingAnIPv6AddressIsTakenWhole) {
    // Address type 0x04 carries 16 address bytes, so the grant is 4 + 16 + 2 = 22 bytes and only
    // the trailing "xyz" must reach the owner.
    std::string granted = Bytes({0x05, 0x00, 0x00, 0x04}) + std::string(16, '\x01') + Bytes({0x00, 0x50});
    FakeProxy proxy(ProxyKind::Socks5, {kSocks5Accepted, granted + "xyz"});
    CSOCKS5ProxySocket& socket = Make<CSOCKS5ProxySocket>(proxy.Port());
    socket.Connect(u"peer.zavo.test", 5190);
    ExpectHandshakeEnd(0);
    EXPECT_TRUE(events.WaitForData(3));
    EXPECT_EQ(events.Data(), "xyz");
}

TEST_F(ProxySocketTest, Socks5RefusedRequestReachesTheOwner) {
    // A second byte of 0x05 refuses the connect request; the stage returns to kIdle and the tunnel
    // is not granted.
    FakeProxy proxy(ProxyKind::Socks5, {kSocks5Accepted, Bytes({0x05, 0x05, 0x00, 0x01, 0, 0, 0, 0, 0, 0})});
    CSOCKS5ProxySocket& socket = Make<CSOCKS5ProxySocket>(proxy.Port());
    socket.Connect(u"peer.zavo.test", 5190);
    ExpectHandshakeEnd(WSAECONNREFUSED);
    EXPECT_EQ(socket.GetStage(), CSOCKS5ProxySocket::kIdle);
    EXPECT_EQ(socket.IsGranted(), 0);
}

TEST_F(ProxySocketTest, Socks5TargetThatDoesNotResolveSendsNoRequest) {
    FakeProxy proxy(ProxyKind::Socks5, {kSocks5Accepted, kSocks5Granted});
    CSOCKS5ProxySocket& socket = Make<CSOCKS5ProxySocket>(proxy.Port());
    // The greeting still goes out, but the failed lookup stops the connect request.
    socket.Connect(u"nowhere.zavo.test", 5190);
    ExpectHandshakeEnd(WSAHOST_NOT_FOUND);
    EXPECT_EQ(proxy.Requests().size(), 1u);  // the greeting only
    EXPECT_EQ(proxy.Unexpected(), "");
}

// The answer parsers and request builders, on hand-written bytes.

TEST(CHTTPProxySocket, StatusCodeIsTheNumberBetweenTheFirstTwoBlanks) {
    struct Case {
        std::string answer;
        int status;
    } cases[] = {
        {"HTTP/1.0 200 Connection established\r\n\r\n", 200},
        {"HTTP/1.1 407 Proxy Authentication Required\r\n\r\n", 407},
        {"HTTP/1.0 200", -1},                 // one blank only
        {"HTTP/1.0200 OK", -1},               // one blank only
        {"", -1},
        {"HTTP/1.0  200 OK", 0},              // nothing between the blanks
        {"HTTP/1.0 0200 OK", 200},            // leading zeros
        {"HTTP/1.0 +200 OK", 200},
        {"HTTP/1.0 -200 OK", -200},
        {"HTTP/1.0 200OK fine", 200},         // digits up to the first other character
        {"HTTP/1.0 OK200 fine", 0},
        {"HTTP/1.0 99999999999 x", INT_MAX},  // out of range: the int's end
        {std::string("HTTP/1.0 2\0" "00 OK", 16), -1},  // a zero byte ends the text
    };
    // StatusCode needs two blanks within the text, a zero byte ending it, and reads the number
    // between them as signed decimal: -1 without a second blank, 0 when no digit starts, and
    // INT_MAX when it is too large for an int.
    for (const Case& c : cases)
        EXPECT_EQ(CHTTPProxySocket::StatusCode(c.answer.data(), static_cast<int>(c.answer.size())), c.status)
            << c.answer;
}

TEST(CHTTPProxySocket, AnswerEndsWithItsBlankLine) {
    struct Case {
        std::string bytes;
        int length;
    } cases[] = {
        {"HTTP/1.0 200 OK\r\n\r\n", 19},
        {"HTTP/1.0 200 OK\r\n\r\nserver bytes", 19},
        {"HTTP/1.0 200 OK\r\nVia: x\r\n\r\n\r\n", 27},  // the first blank line ends it
        {"HTTP/1.0 200 OK\r\n", 0},                         // more to come
        {"", 0},
        {"HTTP/1.0 200 OK\n\n", 0},                         // bare line feeds do not end it
        {std::string(CHTTPProxySocket::kAnswerSize, 'x'), -1},
        {std::string(CHTTPProxySocket::kAnswerSize - 4, 'x') + "\r\n\r\n", CHTTPProxySocket::kAnswerSize},
        {std::string(CHTTPProxySocket::kAnswerSize - 3, 'x') + "\r\n\r\n", -1},
    };
    // AnswerLength counts up to and including the first CR LF CR LF: 15 + 4 = 19, or 17 + 6 + 4 =
    // 27 with the Via line. It returns 0 while more bytes could still end the answer, and -1 once
    // kAnswerSize bytes hold no end or the end would lie past that size.
    for (const Case& c : cases)
        EXPECT_EQ(CHTTPProxySocket::AnswerLength(c.bytes.data(), static_cast<int>(c.bytes.size())), c.length)
            << c.bytes.substr(0, 40);
}

TEST(CHTTPProxySocket, RequestFitsHostNamesOfUpTo180Bytes) {
    char request[CHTTPProxySocket::kRequestSize];
    // The request is 74 fixed bytes plus the host, 13 bytes here; a 180-byte host gives 254, the
    // largest accepted, and 181 bytes gives -1.
    EXPECT_EQ(CHTTPProxySocket::FormatRequest("login.icq.com", request), 74 + 13);
    EXPECT_STREQ(request, "CONNECT login.icq.com:443 HTTP/1.0\r\nConnection: Keep-Alive\r\nUser-agent: Mozilla/4.0\r\n\r\n");
    EXPECT_EQ(CHTTPProxySocket::FormatRequest(std::string(180, 'h').c_str(), request), 254);
    EXPECT_EQ(CHTTPProxySocket::FormatRequest(std::string(181, 'h').c_str(), request), -1);
}

TEST(CSOCKS4ProxySocket, BuildsAndJudges) {
    BYTE request[CSOCKS4ProxySocket::kRequestSize];
    // The address goes in network order, so htonl(0xC0A80001) yields bytes 192 168 0 1; port 5190
    // becomes 0x14 0x46, and the empty user id is one zero byte.
    CSOCKS4ProxySocket::BuildRequest(htonl(0xC0A80001), 5190, request);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(request), sizeof request),
              Bytes({0x04, 0x01, 0x14, 0x46, 192, 168, 0, 1, 0x00}));

    auto granted = [](const std::string& answer) {
        return CSOCKS4ProxySocket::GrantsTunnel(reinterpret_cast<const BYTE*>(answer.data()),
                                             static_cast<int>(answer.size()));
    };
    // GrantsTunnel needs 8 bytes, a first byte of 0 and 0x5A in the second; each of the three
    // altered answers is refused.
    EXPECT_TRUE(granted(kSocks4Granted));
    EXPECT_FALSE(granted(Bytes({0x00, 0x5B, 0, 0, 0, 0, 0, 0})));  // rejected
    EXPECT_FALSE(granted(Bytes({0x04, 0x5A, 0, 0, 0, 0, 0, 0})));  // wrong version byte
    EXPECT_FALSE(granted(Bytes({0x00, 0x5A, 0, 0, 0, 0, 0})));     // short
}

TEST(CSOCKS5ProxySocket, BuildsAndJudges) {
    BYTE greeting[CSOCKS5ProxySocket::kGreetingSize];
    CSOCKS5ProxySocket::BuildGreeting(greeting);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(greeting), sizeof greeting), Bytes({0x05, 0x01, 0x00}));

    BYTE request[CSOCKS5ProxySocket::kRequestSize];
    CSOCKS5ProxySocket::BuildRequest(htonl(0x0A000002), 443, request);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(request), sizeof request),
              Bytes({0x05, 0x01, 0x00, 0x01, 10, 0, 0, 2, 0x01, 0xBB}));

    auto accepted = [](const std::string& answer) {
        return CSOCKS5ProxySocket::AcceptsGreeting(reinterpret_cast<const BYTE*>(answer.data()),
                                                      static_cast<int>(answer.size()));
    };
    // AcceptsGreeting needs version 5 and method 0; a method of 0xFF or 0x02, or a one-byte
    // answer, is refused.
    EXPECT_TRUE(accepted(kSocks5Accepted));
    EXPECT_FALSE(accepted(Bytes({0x05, 0xFF})));  // no acceptable method
    EXPECT_FALSE(accepted(Bytes({0x05, 0x02})));  // user name and password
    EXPECT_FALSE(accepted(Bytes({0x05})));

    auto granted = [](const std::string& answer) {
        return CSOCKS5ProxySocket::GrantsTunnel(reinterpret_cast<const BYTE*>(answer.data()),
                                             static_cast<int>(answer.size()));
    };
    // Refused for a reply byte of 0x05, for a wrong version, and for too few bytes.
    EXPECT_TRUE(granted(kSocks5Granted));
    EXPECT_FALSE(granted(Bytes({0x05, 0x05, 0x00, 0x01, 0, 0, 0, 0, 0, 0})));  // refused
    EXPECT_FALSE(granted(Bytes({0x04, 0x00})));
    EXPECT_FALSE(granted(Bytes({0x05})));
}

TEST(CSOCKS5ProxySocket, AnswerLengthFollowsTheAddressType) {
    struct Case {
        std::string bytes;
        int length;
    } cases[] = {
        {kSocks5Granted, 10},                                         // IPv4
        {kSocks5Granted + "more", 10},
        {kSocks5Granted.substr(0, 9), 0},                             // more to come
        {Bytes({0x05, 0x00, 0x00}), 0},
        {Bytes({0x05, 0x00, 0x00, 0x04}) + std::string(18, '\0'), 22},  // IPv6
        {Bytes({0x05, 0x00, 0x00, 0x04}) + std::string(17, '\0'), 0},
        {Bytes({0x05, 0x00, 0x00, 0x03, 0x03}) + "abc" + Bytes({0x00, 0x50}), 10},  // a domain name
        {Bytes({0x05, 0x00, 0x00, 0x03}), 0},
        {Bytes({0x05, 0x00, 0x00, 0x03, 0xFF}) + std::string(257, 'n'), 262},
        {Bytes({0x05, 0x00, 0x00, 0x02, 0, 0, 0, 0, 0, 0}), -1},       // no such address type
    };
    // The length is 4 header bytes, the address by type, then 2 port bytes: type 1 gives 10, type
    // 4 gives 22, type 3 adds a length byte plus that many name bytes, so "abc" gives 10 and 255
    // gives 262. A shorter buffer gives 0 and an unknown type gives -1.
    for (const Case& c : cases)
        EXPECT_EQ(CSOCKS5ProxySocket::AnswerLength(reinterpret_cast<const BYTE*>(c.bytes.data()),
                                                   static_cast<int>(c.bytes.size())),
                  c.length);
}

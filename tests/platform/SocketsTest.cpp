/*
 * Tests the Winsock calls: startup and cleanup counting, error numbers, byte order, address
 * parsing, and socket behaviour against a PeerServer on the loopback address. The SocketsTest
 * fixture calls WSAStartup before each test and WSACleanup after it, and closes every socket made
 * through Open; sockets made directly with socket() are not tracked. Ready turns one WSAPoll
 * result into letters, and WaitReady polls in 10 ms steps for up to 5 s. A test can therefore
 * compare the whole readiness set, such as "w" once connected or "eh" when refused. The plain TEST
 * cases run without the fixture, so no startup is in force unless they call it.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/Win32.h"
#include "tests/support/PeerServer.h"

namespace {

// Starts the sockets for one test and gives them back afterwards; the
// test's own sockets are closed by then.
class SocketsTest : public ::testing::Test {
protected:
    // Asks for version 1.1, which StartupGrantsTheVersionAskedForUpTo22 shows is granted as asked.
    void SetUp() override { ASSERT_EQ(WSAStartup(MAKEWORD(1, 1), &data), 0); }
    void TearDown() override {
        // Sockets are closed while startup is still in force; CallsFailUntilStartup shows calls
        // refused when none is.
        for (SOCKET s : opened) closesocket(s);
        WSACleanup();
    }

    // Non-blocking by default, so tests see the WSAEWOULDBLOCK-then-poll path; Open(false) gives a
    // blocking socket.
    SOCKET Open(bool nonBlocking = true) {
        SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
        EXPECT_NE(s, INVALID_SOCKET);
        u_long mode = nonBlocking ? 1 : 0;
        EXPECT_EQ(ioctlsocket(s, FIONBIO, &mode), 0);
        opened.push_back(s);
        return s;
    }
    static sockaddr_in Loopback(u_short port) {
        sockaddr_in name{};
        name.sin_family = AF_INET;
        name.sin_port = htons(port);
        name.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return name;
    }
    static int Connect(SOCKET s, u_short port) {
        sockaddr_in name = Loopback(port);
        return connect(s, reinterpret_cast<sockaddr*>(&name), sizeof name);
    }
    // What a poll of up to `milliseconds` reports for `s`: r readable,
    // w writable, e error, h hung up, n not open.
    static std::string Ready(SOCKET s, int milliseconds) {
        // Asks for readable and writable; error, hang-up and invalid-socket events come back
        // without being asked for.
        WSAPOLLFD poll = {s, POLLRDNORM | POLLWRNORM, 0};
        int count = WSAPoll(&poll, 1, milliseconds);
        std::string result;
        if (poll.revents & POLLRDNORM) result += "r";
        if (poll.revents & POLLWRNORM) result += "w";
        if (poll.revents & POLLERR) result += "e";
        if (poll.revents & POLLHUP) result += "h";
        if (poll.revents & POLLNVAL) result += "n";
        // The poll's count must agree with the letters: 1 when anything was reported for the
        // single socket, 0 on timeout.
        EXPECT_EQ(count, result.empty() ? 0 : 1);
        return result;
    }
    // Waits up to 5 s until the poll reports something for `s`, or (with
    // `wanted`) until it reports that.
    static std::string WaitReady(SOCKET s, char wanted = 0) {
        std::string ready;
        // GetTickCount differences are unsigned, so the 5000 ms limit still holds if the tick
        // count wraps.
        for (DWORD start = GetTickCount(); GetTickCount() - start < 5000; Sleep(1)) {
            ready = Ready(s, 10);
            // Without wanted, the first non-empty result ends the wait. With it, the wait goes
            // past other letters, for example from "w" until "rw" after data arrives.
            if (wanted ? ready.find(wanted) != std::string::npos : !ready.empty()) break;
        }
        return ready;
    }
    // Reads SO_ERROR. The -1 start value remains only if getsockopt fails, which the EXPECT
    // reports.
    static int PendingError(SOCKET s) {
        int error = -1;
        int length = sizeof error;
        EXPECT_EQ(getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length), 0);
        return error;
    }
    // Binds to port 0 so the system picks a free port, then closes the probe at once so that
    // nothing listens there when a test connects.
    static u_short UnusedPort() {
        SOCKET probe = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in name = Loopback(0);
        int length = sizeof name;
        bind(probe, reinterpret_cast<sockaddr*>(&name), sizeof name);
        getsockname(probe, reinterpret_cast<sockaddr*>(&name), &length);
        closesocket(probe);
        return ntohs(name.sin_port);
    }

    WSADATA data;
    std::vector<SOCKET> opened;
};

}  // namespace

TEST(Sockets, ErrorNumbersAreWinsocks) {
    EXPECT_EQ(WSAEWOULDBLOCK, 10035);
    EXPECT_EQ(WSAECONNABORTED, 10053);
    EXPECT_EQ(WSAECONNRESET, 10054);
    EXPECT_EQ(WSAECONNREFUSED, 10061);
    EXPECT_EQ(WSAEHOSTUNREACH, 10065);
    EXPECT_EQ(WSANOTINITIALISED, 10093);
    EXPECT_EQ(WSAHOST_NOT_FOUND, 11001);
}

TEST(Sockets, StartupGrantsTheVersionAskedForUpTo22) {
    WSADATA data;
    // A null WSADATA gives WSAEFAULT and version 0.9 gives WSAVERNOTSUPPORTED. Neither counts as a
    // startup: the two cleanups below balance the two successful calls.
    EXPECT_EQ(WSAStartup(MAKEWORD(1, 1), nullptr), WSAEFAULT);
    EXPECT_EQ(WSAStartup(MAKEWORD(0, 9), &data), WSAVERNOTSUPPORTED);
    ASSERT_EQ(WSAStartup(MAKEWORD(1, 1), &data), 0);
    EXPECT_EQ(data.wVersion, MAKEWORD(1, 1));
    EXPECT_EQ(data.wHighVersion, MAKEWORD(2, 2));
    // A request for 3.0, above the highest version, is granted as 2.2 rather than refused.
    ASSERT_EQ(WSAStartup(MAKEWORD(3, 0), &data), 0);
    EXPECT_EQ(data.wVersion, MAKEWORD(2, 2));
    EXPECT_EQ(WSACleanup(), 0);
    EXPECT_EQ(WSACleanup(), 0);
}

TEST(Sockets, CallsFailUntilStartup) {
    // With no fixture, no startup is in force, so even cleanup fails with WSANOTINITIALISED.
    EXPECT_EQ(WSACleanup(), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
    EXPECT_EQ(socket(AF_INET, SOCK_STREAM, 0), INVALID_SOCKET);
    EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
    EXPECT_EQ(gethostbyname("localhost"), nullptr);
    EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
}

TEST(Sockets, ByteOrderAndAddressTexts) {
    EXPECT_EQ(htons(0x1234), 0x3412);
    EXPECT_EQ(ntohs(0x3412), 0x1234);
    EXPECT_EQ(htonl(0x01020304u), 0x04030201u);
    EXPECT_EQ(inet_addr("127.0.0.1"), htonl(0x7F000001u));
    // "10.1" is the a.b short form, where the last part fills the low three bytes: 10 and 1 give
    // 0x0A000001.
    EXPECT_EQ(inet_addr("10.1"), htonl(0x0A000001u));  // the short forms
    EXPECT_EQ(inet_addr("server"), INADDR_NONE);
    // Empty text and a null pointer both give INADDR_NONE rather than an address.
    EXPECT_EQ(inet_addr(""), INADDR_NONE);
    EXPECT_EQ(inet_addr(nullptr), INADDR_NONE);
}

TEST_F(SocketsTest, SocketRejectsUnknownFamiliesAndTypes) {
    EXPECT_EQ(socket(AF_INET, 99, 0), INVALID_SOCKET);
    EXPECT_EQ(WSAGetLastError(), WSAESOCKTNOSUPPORT);
    // The family is checked separately from the type: an unsupported family number gives
    // WSAEAFNOSUPPORT.
    EXPECT_EQ(socket(23, SOCK_STREAM, 0), INVALID_SOCKET);
    EXPECT_EQ(WSAGetLastError(), WSAEAFNOSUPPORT);
}

TEST_F(SocketsTest, AClosedSocketIsNoLongerKnown) {
    SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_NE(s, INVALID_SOCKET);
    EXPECT_EQ(closesocket(s), 0);
    // After the first close the handle value is unknown, so later calls on it fail with
    // WSAENOTSOCK and a poll marks it n.
    EXPECT_EQ(closesocket(s), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
    char byte;
    EXPECT_EQ(recv(s, &byte, 1, 0), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);

    EXPECT_EQ(Ready(s, 0), "n");
}

TEST_F(SocketsTest, PollNeedsASocket) {
    WSAPOLLFD none = {INVALID_SOCKET, POLLRDNORM, 0};
    // A count of zero is an invalid argument even with a valid entry, and a null array is a fault.
    EXPECT_EQ(WSAPoll(&none, 0, 0), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEINVAL);
    EXPECT_EQ(WSAPoll(nullptr, 1, 0), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEFAULT);
}

TEST_F(SocketsTest, ANewSocketIsNeverReady) {
    SOCKET s = Open();
    // With no connect or listen yet, a 50 ms poll reports nothing, not even writable.
    EXPECT_EQ(Ready(s, 50), "");
}

TEST_F(SocketsTest, BindBindsAndGetsocknameTellsThePort) {
    SOCKET s = Open();
    sockaddr_in name = Loopback(0);
    ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&name), sizeof name), 0);
    int length = sizeof name;
    ASSERT_EQ(getsockname(s, reinterpret_cast<sockaddr*>(&name), &length), 0);
    EXPECT_EQ(length, static_cast<int>(sizeof name));
    EXPECT_NE(name.sin_port, 0);
    EXPECT_EQ(name.sin_addr.s_addr, htonl(INADDR_LOOPBACK));
    // 8 bytes is shorter than a sockaddr_in, so the call fails with WSAEFAULT.
    EXPECT_EQ(bind(s, reinterpret_cast<sockaddr*>(&name), 8), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEFAULT);
}

TEST_F(SocketsTest, ANonBlockingConnectionIsUnderWayThenWritable) {
    PeerServer server;
    SOCKET s = Open();
    // A non-blocking connect returns at once with WSAEWOULDBLOCK. Success then shows as the socket
    // turning writable with no pending error.
    EXPECT_EQ(Connect(s, server.Port()), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
    EXPECT_EQ(WaitReady(s), "w");
    EXPECT_EQ(PendingError(s), 0);
    EXPECT_TRUE(server.WaitForConnections(1));
}

TEST_F(SocketsTest, AFailedConnectionIsReportedAsAnExceptionWithItsError) {
    SOCKET s = Open();
    // A refused connect shows as error plus hang-up, and the reason is then fetched from SO_ERROR.
    EXPECT_EQ(Connect(s, UnusedPort()), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
    EXPECT_EQ(WaitReady(s), "eh");  // never writable
    EXPECT_EQ(PendingError(s), WSAECONNREFUSED);
    EXPECT_EQ(PendingError(s), 0);  // reading the error clears it
}

TEST_F(SocketsTest, ABlockingConnectionFailsAtOnce) {
    SOCKET s = Open(false);
    // A blocking connect waits for the outcome itself, so the refusal comes straight from connect.
    EXPECT_EQ(Connect(s, UnusedPort()), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAECONNREFUSED);
}

TEST_F(SocketsTest, DataThenOrderlyCloseAreRead) {
    PeerServer server;
    SOCKET s = Open();
    Connect(s, server.Port());
    ASSERT_EQ(WaitReady(s), "w");
    ASSERT_TRUE(server.WaitForConnections(1));
    char buffer[16];
    // Connected but with nothing sent yet, recv reports WSAEWOULDBLOCK rather than 0, which would
    // mean the peer closed.
    EXPECT_EQ(recv(s, buffer, sizeof buffer, 0), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);

    ASSERT_TRUE(server.Send(0, "data"));
    // Waiting for 'r' skips past the bare "w". FIONREAD then reports the 4 bytes before recv takes
    // them.
    EXPECT_EQ(WaitReady(s, 'r'), "rw");
    u_long available = 0;
    EXPECT_EQ(ioctlsocket(s, FIONREAD, &available), 0);
    EXPECT_EQ(available, 4u);
    EXPECT_EQ(recv(s, buffer, sizeof buffer, 0), 4);
    EXPECT_EQ(std::string(buffer, 4), "data");

    // After the peer's orderly close, recv returns 0 for the end of the stream.
    server.Close(0);
    EXPECT_EQ(WaitReady(s, 'r'), "rwh");  // half-closed: the client may still send
    EXPECT_EQ(recv(s, buffer, sizeof buffer, 0), 0);
}

TEST_F(SocketsTest, AResetIsReadAsConnectionReset) {
    PeerServer server;
    SOCKET s = Open();
    Connect(s, server.Port());
    ASSERT_EQ(WaitReady(s), "w");
    ASSERT_TRUE(server.WaitForConnections(1));
    // Unlike a close, a reset makes recv fail with WSAECONNRESET. The test only needs r among the
    // letters once h has shown.
    server.Reset(0);
    EXPECT_NE(WaitReady(s, 'h').find('r'), std::string::npos);
    char buffer[16];
    EXPECT_EQ(recv(s, buffer, sizeof buffer, 0), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAECONNRESET);
}

TEST_F(SocketsTest, SendReachesThePeer) {
    PeerServer server;
    SOCKET s = Open();
    Connect(s, server.Port());
    ASSERT_EQ(WaitReady(s), "w");
    EXPECT_EQ(send(s, "hello", 5, 0), 5);
    EXPECT_TRUE(server.WaitForBytes(0, 5));
    EXPECT_EQ(server.Received(0), "hello");
}

TEST_F(SocketsTest, ListeningAcceptingAndOptions) {
    // The listener is blocking so accept waits for the client, and a pending connection shows on
    // it as readable.
    SOCKET listener = Open(false);
    BOOL reuse = TRUE;
    EXPECT_EQ(setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&reuse), sizeof reuse), 0);
    sockaddr_in name = Loopback(0);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&name), sizeof name), 0);
    ASSERT_EQ(listen(listener, SOMAXCONN), 0);
    int length = sizeof name;
    getsockname(listener, reinterpret_cast<sockaddr*>(&name), &length);

    SOCKET client = Open();
    Connect(client, ntohs(name.sin_port));
    EXPECT_EQ(WaitReady(listener), "r");
    sockaddr_in peer{};
    int peerLength = sizeof peer;
    SOCKET accepted = accept(listener, reinterpret_cast<sockaddr*>(&peer), &peerLength);
    ASSERT_NE(accepted, INVALID_SOCKET);
    // The accepted socket joins opened so that TearDown closes it too.
    opened.push_back(accepted);
    EXPECT_EQ(peer.sin_addr.s_addr, htonl(INADDR_LOOPBACK));

    int type = 0;
    int typeLength = sizeof type;
    EXPECT_EQ(getsockopt(accepted, SOL_SOCKET, SO_TYPE, reinterpret_cast<char*>(&type), &typeLength), 0);
    EXPECT_EQ(type, SOCK_STREAM);
    // The values l_onoff 1 and l_linger 0 must be read back unchanged.
    linger lingering = {1, 0};
    EXPECT_EQ(setsockopt(accepted, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&lingering),
                         sizeof lingering), 0);
    linger read{};
    int readLength = sizeof read;
    EXPECT_EQ(getsockopt(accepted, SOL_SOCKET, SO_LINGER, reinterpret_cast<char*>(&read), &readLength), 0);
    EXPECT_EQ(read.l_onoff, 1);
    EXPECT_EQ(read.l_linger, 0);
    // An unknown option number is refused with WSAENOPROTOOPT.
    EXPECT_EQ(getsockopt(accepted, SOL_SOCKET, 0x7777, reinterpret_cast<char*>(&type), &typeLength), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENOPROTOOPT);
}

TEST_F(SocketsTest, LocalhostResolvesToTheLoopbackAddress) {
    hostent* host = gethostbyname("localhost");
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->h_addrtype, AF_INET);
    EXPECT_EQ(host->h_length, 4);
    bool loopback = false;
    // localhost may have several addresses. The list ends at a null pointer, and any entry equal
    // to the loopback address passes.
    for (char** address = host->h_addr_list; *address; ++address)
        loopback |= *reinterpret_cast<uint32_t*>(*address) == htonl(INADDR_LOOPBACK);
    EXPECT_TRUE(loopback);
}

TEST_F(SocketsTest, ADottedAddressResolvesToItself) {
    // A dotted address gives a hostent whose first address is that address.
    hostent* host = gethostbyname("10.20.30.40");
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(*reinterpret_cast<uint32_t*>(host->h_addr), inet_addr("10.20.30.40"));
}

TEST_F(SocketsTest, TheLookupHookAnswersFirst) {
    struct Answers {
        int calls = 0;
    } answers;
    // The hook returns 1 with the address filled in, 0 for a name that must not resolve, and -1 to
    // pass the name to the host's resolver. The context pointer is handed back on each call.
    SetHostLookupHook(
        [](const char* name, uint32_t* address, void* context) {
            ++static_cast<Answers*>(context)->calls;
            if (std::string(name) == "icq.zavo.test") {
                *address = inet_addr("10.0.0.7");
                return 1;
            }
            if (std::string(name) == "nowhere.zavo.test") return 0;
            return -1;
        },
        &answers);
    hostent* host = gethostbyname("icq.zavo.test");
    ASSERT_NE(host, nullptr);
    EXPECT_STREQ(host->h_name, "icq.zavo.test");
    EXPECT_EQ(*reinterpret_cast<uint32_t*>(host->h_addr_list[0]), inet_addr("10.0.0.7"));
    EXPECT_EQ(host->h_addr_list[1], nullptr);
    EXPECT_EQ(gethostbyname("nowhere.zavo.test"), nullptr);
    EXPECT_EQ(WSAGetLastError(), WSAHOST_NOT_FOUND);
    EXPECT_NE(gethostbyname("localhost"), nullptr);  // left to the host's resolver
    // All three lookups reached the hook first, including localhost, which it passed on.
    EXPECT_EQ(answers.calls, 3);
    // Clearing the hook leaves later tests on the host's resolver.
    SetHostLookupHook(nullptr, nullptr);
}

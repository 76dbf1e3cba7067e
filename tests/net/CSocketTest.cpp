/*
 * Tests CSocket against a local PeerServer. A CMessageLoop's queue carries the socket's events to
 * an EventRecorder, which logs each event's kind, error and thread and, while its drain flag is
 * set, collects the received bytes. The fixture's Make builds the socket on that queue and ties
 * the recorder to it. Connected also creates and connects it, then waits for both the Connect
 * event and the server's accept. Sockets are deleted on the loop's thread, and many tests sleep
 * before recounting events to show that nothing more arrives.
 */
#include "net/CSocket.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "tests/net/SocketTesting.h"
#include "tests/support/PeerServer.h"

namespace {

class SocketTest : public ::testing::Test {
protected:
    // Runs before the members are destroyed, so the socket is removed on the loop's thread while
    // the recorder, server and loop it uses still exist.
    void TearDown() override { Release(); }

    CSocket& Make() {
        // Each call replaces the fixture's socket, and the recorder's socket pointer follows so it
        // stays tied to the socket that reports to it.
        socket_ = std::make_unique<CSocket>(&events, loop.GetMessageQueue());
        events.socket = socket_.get();
        return *socket_;
    }
    // A created socket connecting to the peer server.
    CSocket& Connected() {
        CSocket& socket = Make();
        // Each step is checked with EXPECT rather than ASSERT so a failure still hands the socket
        // back to the test.
        EXPECT_EQ(socket.Create(0, SOCK_STREAM, nullptr), 0);
        EXPECT_EQ(socket.Connect(u"127.0.0.1", server.Port()), 0);
        EXPECT_TRUE(events.WaitForCount(EventKind::Connect, 1));
        EXPECT_TRUE(server.WaitForConnections(1));
        return socket;
    }
    // Closes and deletes the socket on the loop's thread, as owners do.
    void Release() {
        // OnLoop runs the reset on the loop thread; a socket already released leaves socket_ null
        // and is skipped.
        if (socket_) OnLoop(loop, [this] { socket_.reset(); });
    }

    CMessageLoop loop;
    EventRecorder events;
    PeerServer server;
    // Declared last so it is destroyed first, before the recorder and loop queue it was given.
    std::unique_ptr<CSocket> socket_;
};

}  // namespace

// CResult keeps the error number by value: assigning 0 to the copy leaves refused at
// WSAECONNREFUSED, 10061.
TEST(CResult, HoldsTheErrorNumberAsAPlainValue) {
    CResult ok = 0;
    CResult refused = WSAECONNREFUSED;
    CResult copy = refused;
    EXPECT_EQ(ok, 0);
    EXPECT_EQ(copy, 10061);
    copy = ok;
    EXPECT_EQ(copy, 0);
    EXPECT_EQ(refused, 10061);
}

TEST_F(SocketTest, CreateWithATypeThePlatformRejectsRegistersNothing) {
    CSocket& socket = Make();
    // The platform rejects type 99, so Create returns WSAESOCKTNOSUPPORT and registers nothing
    // that could raise an event.
    EXPECT_EQ(socket.Create(0, 99, nullptr), WSAESOCKTNOSUPPORT);
    socket.Close();  // not open: nothing to do
    // Gives the loop time to deliver any stray event before the empty log is checked.
    Sleep(250);
    EXPECT_TRUE(events.Events().empty());
}

TEST_F(SocketTest, CreateBindsToADottedAddressOnly) {
    CSocket& socket = Make();
    // Create does not look up a bind name: a host name fails with WSAEADDRNOTAVAIL, and the same
    // object can then be created again with a dotted address.
    EXPECT_EQ(socket.Create(0, SOCK_STREAM, u"server.example"), WSAEADDRNOTAVAIL);
    EXPECT_EQ(socket.Create(0, SOCK_STREAM, u"127.0.0.1"), 0);
    EXPECT_EQ(socket.Connect(u"127.0.0.1", server.Port()), 0);
    EXPECT_TRUE(events.WaitForCount(EventKind::Connect, 1));
    EXPECT_EQ(events.Events()[0].error, 0);
}

TEST_F(SocketTest, ConnectAsksTheConnectionManagerForTheInternet) {
    CSocket& socket = Make();
    ASSERT_EQ(socket.Create(0, SOCK_STREAM, nullptr), 0);
    // Each Connect makes exactly one connection-manager request, measured as the change in the
    // count.
    DWORD before = GetDataConnectionRequestCount();
    EXPECT_EQ(socket.Connect(u"127.0.0.1", server.Port()), 0);
    EXPECT_EQ(GetDataConnectionRequestCount(), before + 1);

    // The recorded request asks for the Internet destination at user-interactive priority, neither
    // exclusive nor disabled, with a wait limit of 10000.
    CONNMGR_CONNECTIONINFO info;
    DWORD timeout = 0;
    ASSERT_TRUE(GetLastDataConnectionRequest(&info, &timeout));
    EXPECT_EQ(info.cbSize, sizeof info);
    EXPECT_EQ(info.dwParams, CONNMGR_PARAM_GUIDDESTNET);
    EXPECT_EQ(info.dwFlags, 0u);
    EXPECT_EQ(info.dwPriority, CONNMGR_PRIORITY_USERINTERACTIVE);
    EXPECT_FALSE(info.bExclusive);
    EXPECT_FALSE(info.bDisabled);
    EXPECT_TRUE(info.guidDestNet == IID_DestNetInternet);
    EXPECT_EQ(timeout, 10000u);
}

TEST_F(SocketTest, ConnectWithoutAHostFailsAfterTheConnectionRequest) {
    CSocket& socket = Make();
    ASSERT_EQ(socket.Create(0, SOCK_STREAM, nullptr), 0);
    DWORD before = GetDataConnectionRequestCount();
    // The connection request is made before the host is checked, so a null host still raises the
    // count by one while causing no event and no connection.
    EXPECT_NE(socket.Connect(nullptr, server.Port()), 0);
    EXPECT_EQ(GetDataConnectionRequestCount(), before + 1);
    Sleep(250);
    EXPECT_TRUE(events.Events().empty());
    EXPECT_EQ(server.ConnectionCount(), 0u);
}

TEST_F(SocketTest, ADottedAddressIsNotLookedUp) {
    // HostTable records every name looked up; a dotted address must never reach it.
    HostTable hosts;
    Connected();
    EXPECT_TRUE(hosts.Asked().empty());
}

TEST_F(SocketTest, AHostNameIsLookedUp) {
    HostTable hosts;
    // Only names added to the table resolve; here the peer name maps to 127.0.0.1.
    hosts.Add("peer.zavo.test", "127.0.0.1");
    CSocket& socket = Make();
    ASSERT_EQ(socket.Create(0, SOCK_STREAM, nullptr), 0);
    EXPECT_EQ(socket.Connect(u"peer.zavo.test", server.Port()), 0);
    EXPECT_TRUE(events.WaitForCount(EventKind::Connect, 1));
    EXPECT_EQ(events.Events()[0].error, 0);
    EXPECT_EQ(hosts.Asked(), std::vector<std::string>{"peer.zavo.test"});
}

TEST_F(SocketTest, AHostNameThatDoesNotResolveGivesTheResolversErrorAndNoEvent) {
    HostTable hosts;
    CSocket& socket = Make();
    ASSERT_EQ(socket.Create(0, SOCK_STREAM, nullptr), 0);
    // An unknown name makes Connect return the resolver's WSAHOST_NOT_FOUND at once, and no
    // Connect event follows later.
    EXPECT_EQ(socket.Connect(u"nowhere.zavo.test", server.Port()), WSAHOST_NOT_FOUND);
    Sleep(250);
    EXPECT_TRUE(events.Events().empty());
}

TEST_F(SocketTest, AConnectionReportsConnectThenSendOnTheLoopThread) {
    Connected();
    // Connect comes first, then the first Send, both with error 0 and both delivered on the loop's
    // own thread.
    ASSERT_TRUE(events.WaitForCount(EventKind::Send, 1));
    std::vector<SocketEvent> seen = events.Events();
    EXPECT_EQ(seen[0].kind, EventKind::Connect);
    EXPECT_EQ(seen[0].error, 0);
    EXPECT_EQ(seen[1].kind, EventKind::Send);
    EXPECT_EQ(seen[1].error, 0);
    DWORD loopThread = LoopThread(loop);
    for (const SocketEvent& event : seen) EXPECT_EQ(event.thread, loopThread);
}

TEST_F(SocketTest, ReadyToSendRepeatsWhileTheConnectionIsUp) {
    Connected();
    // Ready-to-send keeps being reported while connected, so at least four Send events arrive
    // without anything being sent.
    EXPECT_TRUE(events.WaitForCount(EventKind::Send, 4));
    for (const SocketEvent& event : events.Events()) EXPECT_EQ(event.error, 0);
}

TEST_F(SocketTest, ARefusedConnectionIsReportedOnceWithItsError) {
    CSocket& socket = Make();
    ASSERT_EQ(socket.Create(0, SOCK_STREAM, nullptr), 0);
    // Nothing listens on UnusedPort, yet Connect still returns 0; the refusal comes later as one
    // Connect event with WSAECONNREFUSED and nothing after it.
    EXPECT_EQ(socket.Connect(u"127.0.0.1", UnusedPort()), 0);
    ASSERT_TRUE(events.WaitForCount(EventKind::Connect, 1));
    Sleep(300);
    std::vector<SocketEvent> seen = events.Events();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].error, WSAECONNREFUSED);
}

TEST_F(SocketTest, SentBytesReachThePeer) {
    CSocket& socket = Connected();
    // Send returns the number of bytes taken, 4 here.
    EXPECT_EQ(socket.Send("ping", 4, 0), 4);
    EXPECT_TRUE(server.WaitForBytes(0, 4));
    EXPECT_EQ(server.Received(0), "ping");
}

TEST_F(SocketTest, ReceivedBytesArriveWithAReceiveEvent) {
    Connected();
    ASSERT_TRUE(server.Send(0, "hello"));
    // With drain on, the recorder reads the bytes itself, so Data holds them after one or more
    // Receive events.
    EXPECT_TRUE(events.WaitForData(5));
    EXPECT_EQ(events.Data(), "hello");
    EXPECT_GE(events.Count(EventKind::Receive), 1u);
    for (const SocketEvent& event : events.Events()) EXPECT_EQ(event.error, 0);
}

TEST_F(SocketTest, ReceiveTakesOnlyWhatIsBuffered) {
    // Drain off leaves the bytes in the socket for the test to read.
    events.drain = false;
    CSocket& socket = Connected();
    ASSERT_TRUE(server.Send(0, "hello"));
    ASSERT_TRUE(events.WaitForCount(EventKind::Receive, 1));
    // Receive runs on the loop thread, as owners call it; it returns the 5 buffered bytes despite
    // the 1000-byte buffer, then 0 once nothing is left.
    OnLoop(loop, [&] {
        char buffer[1000];
        EXPECT_EQ(socket.Receive(buffer, sizeof buffer, 0), 5);
        EXPECT_EQ(std::string(buffer, 5), "hello");
        EXPECT_EQ(socket.Receive(buffer, sizeof buffer, 0), 0);
    });
}

TEST_F(SocketTest, ReceiveTakesPartsInOrder) {
    events.drain = false;
    CSocket& socket = Connected();
    ASSERT_TRUE(server.Send(0, "abcdef"));
    ASSERT_TRUE(events.WaitForCount(EventKind::Receive, 1));
    OnLoop(loop, [&] {
        char buffer[4];
        // A 4-byte buffer takes "abcd" first and the remaining 2 bytes on the next call, in the
        // order sent.
        EXPECT_EQ(socket.Receive(buffer, 4, 0), 4);
        EXPECT_EQ(std::string(buffer, 4), "abcd");
        EXPECT_EQ(socket.Receive(buffer, 4, 0), 2);
        EXPECT_EQ(std::string(buffer, 2), "ef");
    });
}

TEST_F(SocketTest, ThePeersCloseIsReportedExactlyOnce) {
    Connected();
    // An orderly close by the server yields one Close with error 0 as the last event; the 300
    // sleep then checks that nothing else follows.
    server.Close(0);
    ASSERT_TRUE(events.WaitForCount(EventKind::Close, 1));
    size_t total = events.Events().size();
    Sleep(300);
    std::vector<SocketEvent> seen = events.Events();
    EXPECT_EQ(seen.size(), total);  // a closed socket reports nothing more
    EXPECT_EQ(events.Count(EventKind::Close), 1u);
    EXPECT_EQ(seen.back().kind, EventKind::Close);
    EXPECT_EQ(seen.back().error, 0);
}

TEST_F(SocketTest, APeersResetIsReportedAsConnectionReset) {
    Connected();
    // A reset instead of an orderly close gives the Close event WSAECONNRESET; EventsBesidesSend
    // drops the Send events so the Close is last.
    server.Reset(0);
    ASSERT_TRUE(events.WaitForCount(EventKind::Close, 1));
    Sleep(300);
    EXPECT_EQ(events.Count(EventKind::Close), 1u);
    EXPECT_EQ(events.EventsBesidesSend().back().error, WSAECONNRESET);
}

TEST_F(SocketTest, DataReceivedBeforeThePeersCloseIsDelivered) {
    Connected();
    // Bytes sent just before the close must all be in Data by the time Close is reported.
    ASSERT_TRUE(server.Send(0, "last words"));
    server.Close(0);
    ASSERT_TRUE(events.WaitForCount(EventKind::Close, 1));
    EXPECT_EQ(events.Data(), "last words");
}

TEST_F(SocketTest, EverySocketIsClosedEachCycleWhileTheDataConnectionIsDown) {
    Connected();
    {
        // While DataConnectionDown is in scope the socket is closed again on each cycle: at least
        // three Close events with error 0 arrive within 2000, and none after the socket is
        // released.
        DataConnectionDown down;
        ASSERT_TRUE(events.WaitForCount(EventKind::Close, 3, 2000));
        for (const SocketEvent& event : events.EventsBesidesSend()) EXPECT_EQ(event.error, 0);
        Release();
        size_t total = events.Events().size();
        Sleep(250);
        EXPECT_EQ(events.Events().size(), total);
    }
}

TEST_F(SocketTest, CloseTwiceIsHarmless) {
    CSocket& socket = Connected();
    // Both calls run on the loop thread; the second must find nothing to do, and the server still
    // sees the client's close.
    OnLoop(loop, [&] {
        socket.Close();
        socket.Close();
    });
    EXPECT_TRUE(server.WaitForClientClose(0));
}

TEST_F(SocketTest, NoEventArrivesAfterCloseEvenWhenSomeWereQueued) {
    CSocket& socket = Connected();
    // Hold the loop up while the worker queues events for the socket.
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // Set once Holder's message runs, which tells the test the loop is blocked inside OnMessage.
    std::atomic<bool> held{false};
    class Holder : public CMessageClient {
    public:
        HANDLE release;
        std::atomic<bool>* held;

    protected:
        void OnMessage(DWORD, void*) override {
            *held = true;
            // Keeps the loop thread busy until the test signals release, or 10000 at most.
            WaitForSingleObject(release, 10000);
        }
    } holder;
    holder.release = release;
    holder.held = &held;
    // The queue delivers this message to holder on the loop thread; the test spins until held is
    // set.
    loop.GetMessageQueue()->AddMessage(&holder, 1, nullptr);
    while (!held) Sleep(1);
    // Events logged before the block; the count must not grow from here on.
    size_t before = events.Events().size();
    ASSERT_TRUE(server.Send(0, "queued"));
    Sleep(350);  // several cycles: receive and send events wait in the queue

    // Called from the test thread while the loop is blocked; once released, the loop must drop the
    // events already queued for this socket instead of delivering them.
    socket.Close();  // the loop delivers nothing to the socket meanwhile
    SetEvent(release);
    Sleep(300);
    EXPECT_EQ(events.Events().size(), before);
    CloseHandle(release);
}

TEST_F(SocketTest, TheOwnerMayDeleteTheSocketInsideItsCallback) {
    std::atomic<bool> deleted{false};
    // The callback deletes the socket while the socket is still reporting its Close, which the
    // socket must tolerate.
    events.then = [&](EventKind kind, int) {
        if (kind != EventKind::Close) return;
        socket_.reset();
        deleted = true;
    };
    Connected();
    server.Close(0);
    ASSERT_TRUE(events.WaitForCount(EventKind::Close, 1));
    // Polls up to 100 times, 10 apart, for the callback to run.
    for (int i = 0; i < 100 && !deleted; ++i) Sleep(10);
    EXPECT_TRUE(deleted);
    size_t total = events.Events().size();
    Sleep(250);
    EXPECT_EQ(events.Events().size(), total);
}

TEST_F(SocketTest, AFullReceiveBufferWaitsForTheOwnerInsteadOfClosing) {
    events.drain = false;
    CSocket& socket = Connected();
    // A repeating a-to-z pattern, so lost or reordered bytes change the comparison.
    std::string sent(40000, '\0');
    for (size_t i = 0; i < sent.size(); ++i) sent[i] = static_cast<char>('a' + i % 26);
    ASSERT_TRUE(server.Send(0, sent));
    // With nobody draining, the 40000 bytes fill the socket's buffer; the socket must wait for the
    // owner rather than treat the full buffer as a closed connection.
    Sleep(400);  // the buffer fills up and stays full
    EXPECT_EQ(events.Count(EventKind::Close), 0u);

    events.drain = true;
    // DrainNow runs on the loop thread to read what is waiting; from then on drain lets the
    // recorder take the rest as it arrives.
    OnLoop(loop, [&] { events.DrainNow(); });
    ASSERT_TRUE(events.WaitForData(sent.size()));
    EXPECT_EQ(events.Data(), sent);
    EXPECT_EQ(events.Count(EventKind::Close), 0u);
    (void)socket;
}

TEST_F(SocketTest, ALongStreamArrivesWholeAndInOrder) {
    Connected();
    std::string sent;
    // Numbers joined with commas until at least 100000 bytes, so any gap or reordering changes the
    // text.
    for (int i = 0; sent.size() < 100000; ++i) sent += std::to_string(i) + ",";
    ASSERT_TRUE(server.Send(0, sent));
    // The wait limit is raised to 10000 for the large stream.
    ASSERT_TRUE(events.WaitForData(sent.size(), 10000));
    EXPECT_EQ(events.Data(), sent);
}

TEST_F(SocketTest, ManySocketsAreServedTogether) {
    constexpr int kCount = 6;
    // Each socket reports to its own recorder, so each Data holds only that connection's bytes.
    EventRecorder recorders[kCount];
    std::unique_ptr<CSocket> sockets[kCount];
    for (int i = 0; i < kCount; ++i) {
        sockets[i] = std::make_unique<CSocket>(&recorders[i], loop.GetMessageQueue());
        recorders[i].socket = sockets[i].get();
        ASSERT_EQ(sockets[i]->Create(0, SOCK_STREAM, nullptr), 0);
        ASSERT_EQ(sockets[i]->Connect(u"127.0.0.1", server.Port()), 0);
        // Accepted in this order, so connection i is socket i.
        ASSERT_TRUE(server.WaitForConnections(static_cast<size_t>(i) + 1));
    }
    for (int i = 0; i < kCount; ++i) ASSERT_TRUE(server.Send(static_cast<size_t>(i), "to " + std::to_string(i)));
    for (int i = 0; i < kCount; ++i) {
        // Socket i must receive "to i", 4 bytes, with Connect as its first event.
        EXPECT_TRUE(recorders[i].WaitForData(4));
        EXPECT_EQ(recorders[i].Data(), "to " + std::to_string(i));
        EXPECT_EQ(recorders[i].Events()[0].kind, EventKind::Connect);
    }
    OnLoop(loop, [&] {
        // The sockets are deleted on the loop thread while the recorders they report to still
        // exist.
        for (auto& socket : sockets) socket.reset();
    });
}

TEST_F(SocketTest, AcceptNeedsAnOpenTarget) {
    CSocket& socket = Make();
    CSocket target(&events, loop.GetMessageQueue());
    // With neither socket created, Accept returns WSAENOTSOCK.
    EXPECT_EQ(socket.Accept(target, nullptr, nullptr), WSAENOTSOCK);
}

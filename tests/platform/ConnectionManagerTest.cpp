/*
 * Checks the connection-manager calls against one shared data-connection state. Each request is
 * established synchronously and its status is read back per handle. The hooks
 * GetDataConnectionRequestCount, GetLastDataConnectionRequest and SetDataConnectionStatus observe
 * and drive that state. Every open handle reports the shared status, so flipping it changes them
 * all at once and decides whether a new establish call returns S_OK or E_FAIL. The state outlives
 * a test, so the second test puts it back to connected before it ends.
 */
#include <gtest/gtest.h>

#include "platform/Win32.h"

namespace {

// Builds the request each test sends: a destination-network request for the internet at
// user-interactive priority. cbSize must equal the struct size, since the third test shows that a
// wrong size is refused with E_INVALIDARG.
CONNMGR_CONNECTIONINFO InternetRequest() {
    CONNMGR_CONNECTIONINFO info{};
    info.cbSize = sizeof info;
    info.dwParams = CONNMGR_PARAM_GUIDDESTNET;
    info.dwPriority = CONNMGR_PRIORITY_USERINTERACTIVE;
    info.guidDestNet = IID_DestNetInternet;
    return info;
}

}  // namespace

TEST(ConnectionManager, TheDataConnectionIsUpAtStart) {
    CONNMGR_CONNECTIONINFO info = InternetRequest();
    HANDLE connection = nullptr;
    DWORD status = 0;
    // The request count is compared with its value here rather than with a fixed number, because
    // earlier tests in the same process have already added to it.
    DWORD before = GetDataConnectionRequestCount();
    EXPECT_EQ(ConnMgrEstablishConnectionSync(&info, &connection, 10000, &status), S_OK);
    EXPECT_NE(connection, nullptr);
    EXPECT_EQ(status, CONNMGR_STATUS_CONNECTED);
    EXPECT_EQ(GetDataConnectionRequestCount(), before + 1);
    DWORD now = 0;
    EXPECT_EQ(ConnMgrConnectionStatus(connection, &now), S_OK);
    EXPECT_EQ(now, CONNMGR_STATUS_CONNECTED);

    CONNMGR_CONNECTIONINFO last;
    DWORD timeout = 0;
    // The recorded request comes back together with the timeout argument, so the test can check
    // that the 10000 ms reached the layer unchanged.
    ASSERT_TRUE(GetLastDataConnectionRequest(&last, &timeout));
    EXPECT_TRUE(last.guidDestNet == IID_DestNetInternet);
    EXPECT_EQ(last.dwPriority, CONNMGR_PRIORITY_USERINTERACTIVE);
    EXPECT_EQ(timeout, 10000u);
    EXPECT_EQ(ConnMgrReleaseConnection(connection, 0), S_OK);
}

TEST(ConnectionManager, EveryConnectionReportsTheDataConnectionGoingDown) {
    CONNMGR_CONNECTIONINFO info = InternetRequest();
    HANDLE connection = nullptr;
    ASSERT_EQ(ConnMgrEstablishConnectionSync(&info, &connection, 10000, nullptr), S_OK);

    // Changing the shared status after the handle was made shows that each status query reads the
    // current state, not the state at establish time.
    SetDataConnectionStatus(CONNMGR_STATUS_DISCONNECTED);
    DWORD status = 0;
    EXPECT_EQ(ConnMgrConnectionStatus(connection, &status), S_OK);
    EXPECT_EQ(status, CONNMGR_STATUS_DISCONNECTED);
    HANDLE another = nullptr;
    // With the data connection down, establishing returns E_FAIL yet still reports the
    // disconnected status through the last argument.
    EXPECT_EQ(ConnMgrEstablishConnectionSync(&info, &another, 10000, &status), E_FAIL);
    EXPECT_NE(another, nullptr);  // a handle whatever the outcome
    EXPECT_EQ(status, CONNMGR_STATUS_DISCONNECTED);

    // Restoring the connected state matters beyond this test, because later tests expect a
    // connection at start; the handle from the failed call then reports connected too.
    SetDataConnectionStatus(CONNMGR_STATUS_CONNECTED);
    EXPECT_EQ(ConnMgrConnectionStatus(another, &status), S_OK);
    EXPECT_EQ(status, CONNMGR_STATUS_CONNECTED);
    ConnMgrReleaseConnection(connection, 0);
    ConnMgrReleaseConnection(another, 0);
}

TEST(ConnectionManager, BadArgumentsAndReleasedConnectionsAreRefused) {
    CONNMGR_CONNECTIONINFO info = InternetRequest();
    HANDLE connection = nullptr;
    EXPECT_EQ(ConnMgrEstablishConnectionSync(nullptr, &connection, 10000, nullptr), E_INVALIDARG);
    // 12 is not the struct size, so the request is rejected as an invalid argument.
    info.cbSize = 12;
    EXPECT_EQ(ConnMgrEstablishConnectionSync(&info, &connection, 10000, nullptr), E_INVALIDARG);
    info.cbSize = sizeof info;
    ASSERT_EQ(ConnMgrEstablishConnectionSync(&info, &connection, 10000, nullptr), S_OK);
    EXPECT_EQ(ConnMgrReleaseConnection(connection, 0), S_OK);
    DWORD status = 0;
    // A released handle is no longer known, so querying it fails the same way as a null handle.
    EXPECT_EQ(ConnMgrConnectionStatus(connection, &status), E_INVALIDARG);
    EXPECT_EQ(ConnMgrConnectionStatus(nullptr, &status), E_INVALIDARG);
}

// The daily update check: its address, its answer's parsing, the request it
// sends, and the main window running it off the window thread.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "app/CApplication.h"
#include "app/CUpdateCheck.h"
#include "core/CLocalizationManager.h"
#include "platform/Win32.h"
#include "platform/ui/Device.h"
#include "tests/support/PeerServer.h"
#include "tests/support/TempFolder.h"

namespace {

// Copies a CString's UTF-16 text up to its terminator, so gtest can compare and print it.
std::u16string U(const CString& text) { return std::u16string(static_cast<const WCHAR*>(text)); }

CString LoopbackAddress(u_short port) {
    std::string text = "127.0.0.1:" + std::to_string(port);
    return CString(std::u16string(text.begin(), text.end()).c_str());
}

bool WaitUntil(const std::function<bool()>& condition) { return DeviceWaitUntil(condition, 10000); }

TEST(UpdateCheck, ReadsItsAddress) {
    struct Case {
        const char16_t* text;
        bool valid;
        const char16_t* host;
        int port;
        const char16_t* path;
    };
    const Case cases[] = {
        {u"", false, u"", 0, u""},
        {u"   ", false, u"", 0, u""},
        {u"updates.example.net", true, u"updates.example.net", 80, u"/newpda_ppc.php"},
        {u"127.0.0.1:8080", true, u"127.0.0.1", 8080, u"/newpda_ppc.php"},
        {u"http://example.net:81/check.php", true, u"example.net", 81, u"/check.php"},
        {u"example.net/v", true, u"example.net", 80, u"/v"},
        {u"example.net:", false, u"", 0, u""},
        {u"example.net:70000", false, u"", 0, u""},
        {u"example.net:8x", false, u"", 0, u""},
        {u":80", false, u"", 0, u""},
        {u"user@example.net", false, u"", 0, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
        CUpdateCheck::Address address;
        ASSERT_EQ(CUpdateCheck::ParseAddress(CString(c.text), address), c.valid);
        // For an invalid address only the return value is checked; the output fields are not
        // compared.
        if (!c.valid) continue;
        EXPECT_EQ(U(address.host), c.host);
        EXPECT_EQ(address.port, c.port);
        EXPECT_EQ(U(address.path), c.path);
    }
}

TEST(UpdateCheck, TakesOnlyABoundedLeadingNumber) {
    struct Case {
        std::string body;
        int build;
    };
    // Leading spaces are skipped and digits stop at the first non-digit. Nine digits are accepted,
    // but ten or more give 0, as does a body with no digits at all.
    const Case cases[] = {
        {"1021", 1021}, {"1020\r\n", 1020}, {"  1030 new", 1030}, {"12abc", 12},
        {"abc", 0},     {"", 0},            {"999999999", 999999999}, {"1234567890", 0},
        {"99999999999999999999", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(CUpdateCheck::ParseBuild(c.body.data(), c.body.size()), c.build);
    }
}

// Answers one request on `server`'s connection `index` with `reply`.
void Answer(PeerServer& server, size_t index, const std::string& reply) {
    ASSERT_TRUE(server.WaitForConnections(index + 1));
    // Polls up to 400 times 5 ms, about 2 s, for the blank line that ends the request headers, so
    // the reply is sent only after the request has arrived.
    for (int i = 0; i < 400 && server.Received(index).find("\r\n\r\n") == std::string::npos; ++i) Sleep(5);
    server.Send(index, reply);
    // Closing the connection ends the body for replies that carry no Content-Length.
    server.Close(index);
}

TEST(UpdateCheck, AsksWithItsHeaderAndBelievesOnlyAnOkAnswer) {
    struct Case {
        std::string reply;
        int build;
    };
    const Case cases[] = {
        {"HTTP/1.0 200 OK\r\nContent-Length: 4\r\n\r\n1021", 1021},
        {"HTTP/1.0 200 OK\r\n\r\n1020", 1020},
        {"HTTP/1.0 200 OK\r\n\r\nno number here", 0},
        // An error page whose body starts with digits is no answer.
        {"HTTP/1.0 404 Not Found\r\nContent-Length: 4\r\n\r\n2024", 0},
        {"HTTP/1.0 500 Internal Server Error\r\n\r\n500", 0},
        // A long body: only the start is read.
        {"HTTP/1.0 200 OK\r\n\r\n1022" + std::string(100000, ' '), 1022},
    };
    PeerServer server;
    CUpdateCheck::Address address;
    ASSERT_TRUE(CUpdateCheck::ParseAddress(LoopbackAddress(server.Port()), address));
    // Each Fetch opens a new connection, so case i is answered on connection i.
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].reply.substr(0, 40));
        int build = -1;
        // Fetch blocks until it has an answer, so it runs on its own thread while this thread
        // plays the server.
        std::thread asking([&] { build = CUpdateCheck::Fetch(address); });
        Answer(server, i, cases[i].reply);
        asking.join();
        EXPECT_EQ(build, cases[i].build);
    }
    // Only the first request's text is checked.
    std::string request = server.Received(0);
    EXPECT_EQ(request.rfind("GET /newpda_ppc.php HTTP/1.", 0), 0u) << request;
    EXPECT_NE(request.find("User-Agent: Mozilla/4.0 (compatible; zavopdappc1020; Windows CE 5.1)\r\n"),
              std::string::npos)
        << request;
}

TEST(UpdateCheck, AnUnreachableServerIsAFailedCheck) {
    u_short port;
    {
        PeerServer gone;
        port = gone.Port();
    }
    CUpdateCheck::Address address;
    address.host = CString(u"127.0.0.1");
    address.port = port;
    // An unreachable server gives 0, the same result as an answer without a usable number.
    EXPECT_EQ(CUpdateCheck::Fetch(address), 0);
}

class UpdateCheckInProgram : public ::testing::Test {
protected:
    void SetUp() override {
        DeviceReset();
        // Links the program folder's Li directory into the temporary home, so the application
        // started there finds it.
        std::filesystem::create_directory_symlink(std::filesystem::path(ZAVO_TEST_PROGRAM_DIR) / "Li",
                                                  std::filesystem::path(home.Path()) / "Li");
        application = std::make_unique<CApplication>();
        ASSERT_TRUE(application->InitInstance(SW_SHOW));
    }
    void TearDown() override {
        if (application && application->GetMainWindow()) {
            // WM_CLOSE is posted and the loop is run, so the window closes through its own
            // handling before the application is destroyed.
            PostMessageW(application->GetMainWindow(), WM_CLOSE, 0, 0);
            application->Run();
        }
        application.reset();
        DeviceReset();
    }
    CString ServerAddress() { return LoopbackAddress(server.Port()); }

    TempFolder home{TempFolder::Home::Set};
    PeerServer server;
    std::unique_ptr<CApplication> application;
};

TEST_F(UpdateCheckInProgram, WithoutAnAddressNothingIsAsked) {
    application->Handler().OnLogin(0);
    DeviceRunUntilIdle();
    // With no update address set, signing in starts no timer.
    EXPECT_EQ(application->GetUpdateTimer(), 0u);
    // Time is advanced and any running check is waited for, to show that no request is made later
    // either.
    DeviceAdvanceTime(120000);
    DeviceRunUntilIdle();
    application->UpdateCheck().Wait();
    EXPECT_EQ(server.ConnectionCount(), 0u);
    EXPECT_EQ(application->Settings().GetLastUpdateCheck().GetUnixTime(), 0u);
}

TEST_F(UpdateCheckInProgram, ANewerBuildIsToldAndTheDayIsRemembered) {
    ASSERT_EQ(application->Settings().SetUpdateAddress(ServerAddress()), CSettings::kDone);
    std::u16string notice = U(CLocalizationManager::GetString(11101));
    ASSERT_FALSE(notice.empty());
    application->Handler().OnLogin(0);
    DeviceRunUntilIdle();
    EXPECT_NE(application->GetUpdateTimer(), 0u);
    // Advancing by kUpdateDelay fires the timer, and the timer is cleared once the check has
    // started.
    DeviceAdvanceTime(CApplication::kUpdateDelay);
    DeviceRunUntilIdle();
    EXPECT_EQ(application->GetUpdateTimer(), 0u);
    ASSERT_TRUE(server.WaitForConnections(1));
    // While the server keeps the answer back, the window thread still
    // answers: the check runs beside it.
    EXPECT_EQ(SendMessageW(application->GetMainWindow(), WM_COMMAND, 10999, 0), 0);
    // The answer for the notice box is queued before the reply arrives, so showing the box returns
    // IDOK instead of waiting.
    DeviceQueueMessageBoxAnswer(IDOK);
    // The reply names build 1021, one above the 1020 in the request's User-Agent.
    Answer(server, 0, "HTTP/1.0 200 OK\r\n\r\n1021");
    ASSERT_TRUE(WaitUntil([&] { return !DeviceShownMessageBoxes().empty(); }));
    auto boxes = DeviceShownMessageBoxes();
    EXPECT_EQ(boxes[0].text, notice);
    EXPECT_EQ(boxes[0].type & MB_ICONEXCLAMATION, MB_ICONEXCLAMATION);
    // After a newer build is found, the check time is stored, and a nonzero value marks the day as
    // done.
    DWORD checked = application->Settings().GetLastUpdateCheck().GetUnixTime();
    EXPECT_GT(checked, 0u);
    // Another sign-in the same day starts no timer.
    application->Handler().OnLogin(0);
    DeviceRunUntilIdle();
    EXPECT_EQ(application->GetUpdateTimer(), 0u);
}

TEST_F(UpdateCheckInProgram, AnErrorPageLeavesTheDayOpen) {
    ASSERT_EQ(application->Settings().SetUpdateAddress(ServerAddress()), CSettings::kDone);
    application->Handler().OnLogin(0);
    DeviceRunUntilIdle();
    DeviceAdvanceTime(CApplication::kUpdateDelay);
    DeviceRunUntilIdle();
    // A 503 is not believed even though its body holds digits.
    Answer(server, 0, "HTTP/1.0 503 Service Unavailable\r\n\r\n2048");
    // Waits for the check to finish before its results are examined.
    application->UpdateCheck().Wait();
    DeviceRunUntilIdle();
    EXPECT_TRUE(DeviceShownMessageBoxes().empty());
    EXPECT_EQ(application->Settings().GetLastUpdateCheck().GetUnixTime(), 0u);
    // So the next sign-in tries again.
    application->Handler().OnLogin(0);
    DeviceRunUntilIdle();
    // Because no day was recorded, the timer is started again.
    EXPECT_NE(application->GetUpdateTimer(), 0u);
}

}  // namespace

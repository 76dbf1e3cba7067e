// The demo as a user starts it: scripts/run (with the programs of this
// build, headless) starts the demo server and the program signed in to
// it; stopping the script stops both, and the server's data file keeps
// the account and its list for the next start. Then the program alone:
// what it saved at exit signs it in again without being told.
//
// Limits below are failure limits only: every wait ends as soon as what
// it waits for is seen.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>


extern char** environ;

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

const std::string kProgramDir = ZAVO_TEST_PROGRAM_DIR;
const std::string kSourceDir = ZAVO_TEST_SOURCE_DIR;

std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 90s) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

size_t Count(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

std::string Hex(const std::string& text) {
    std::string hex;
    char digits[3];
    for (unsigned char c : text) {
        std::snprintf(digits, sizeof digits, "%02x", c);
        hex += digits;
    }
    return hex;
}

// A fresh folder, removed with everything in it afterwards. (The shared
// helper brings the platform's socket names, which clash with the host's
// this test uses.)
class Folder {
public:
    Folder() {
        std::string pattern = (fs::temp_directory_path() / "zavo-demo-XXXXXX").string();
        if (::mkdtemp(pattern.data())) m_path = pattern;
    }
    ~Folder() {
        std::error_code ignored;
        if (!m_path.empty()) fs::remove_all(m_path, ignored);
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

// A child process with its own environment, its output in a file.
class Process {
public:
    Process(const std::vector<std::string>& arguments, const std::map<std::string, std::string>& changes,
            const std::string& output) {
        std::map<std::string, std::string> variables;
        for (char** entry = environ; *entry; ++entry) {
            std::string text = *entry;
            size_t equals = text.find('=');
            if (equals != std::string::npos) variables[text.substr(0, equals)] = text.substr(equals + 1);
        }
        for (const auto& [name, value] : changes) {
            if (value.empty())
                variables.erase(name);
            else
                variables[name] = value;
        }
        std::vector<std::string> environment;
        for (const auto& [name, value] : variables) environment.push_back(name + "=" + value);
        std::vector<char*> argv, envp;
        for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        for (const std::string& variable : environment) envp.push_back(const_cast<char*>(variable.c_str()));
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        if (posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Process() {
        if (m_pid > 0 && !m_ended) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    bool Started() const { return m_pid > 0; }
    bool Running() {
        if (m_ended) return false;
        if (::waitpid(m_pid, &m_status, WNOHANG) == m_pid) m_ended = true;
        return !m_ended;
    }
    void Signal(int signal) { ::kill(m_pid, signal); }
    // Waits for the end; false if it has not ended within the limit.
    bool Wait(std::chrono::milliseconds limit = 90s) { return WaitUntil([&] { return !Running(); }, limit); }
    int Status() const { return m_status; }

private:
    pid_t m_pid = -1;
    bool m_ended = false;
    int m_status = 0;
};

bool PortAnswers(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(uint16_t(port));
    bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

// Inserts a record before the end line and counts it there, as a user
// editing the file by hand would.
void AddRecord(const std::string& file, const std::string& record) {
    std::string text = Read(file);
    size_t end = text.rfind("end ");
    ASSERT_NE(end, std::string::npos);
    int count = std::stoi(text.substr(end + 4));
    text = text.substr(0, end) + record + "\n" + "end " + std::to_string(count + 1) + "\n";
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

// Whether the file holds `text` (the history keeps Latin texts as they are).
bool FileHolds(const std::string& path, const std::string& text) { return Read(path).find(text) != std::string::npos; }

class DemoProcessTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(m_root.Path().empty());
        fs::create_directories(m_root.Path() + "/home");
        m_environment = {{"ZAVO_BACKEND", "headless"},
                         {"HOME", m_root.Path() + "/home"},  // the password key stays in the test's folder
                         {"XDG_CONFIG_HOME", ""},
                         {"ZAVO_HOME", ""},
                         {"ZAVO_PASSWORD", ""}};
    }

    Folder m_root;
    std::map<std::string, std::string> m_environment;
};

TEST_F(DemoProcessTest, ScriptsRunStartsTheDemoAndTheServerKeepsItsDataAcrossRuns) {
    const std::string demo = m_root.Path() + "/demo";
    const std::string data = demo + "/demoserver.data";
    std::map<std::string, std::string> environment = m_environment;
    environment["ZAVO_BIN"] = kProgramDir;
    environment["ZAVO_DEMO_HOME"] = demo;
    const std::vector<std::string> run = {"/bin/bash", kSourceDir + "/scripts/run"};

    // First run: the demo account is made, the program signs in and takes
    // the messages the offline contact left.
    const std::string log1 = m_root.Path() + "/run1.log";
    {
        Process script(run, environment, log1);
        ASSERT_TRUE(script.Started());
        ASSERT_TRUE(WaitUntil([&] { return Read(log1).find("zavo-demoserver: 100001 signed in") != std::string::npos; }))
            << Read(log1);
        ASSERT_TRUE(WaitUntil([&] {
            std::string text = Read(data);
            return text.find("account 100001 ") != std::string::npos && text.find("offline 100001 ") == std::string::npos;
        })) << Read(data);
        // The program took them: they are in its history of the contact.
        EXPECT_TRUE(WaitUntil([&] {
            return FileHolds(demo + "/History/1_100004.zhf", "This one came while you were offline.");
        }));
        script.Signal(SIGTERM);
        ASSERT_TRUE(script.Wait()) << Read(log1);
    }
    std::string text = Read(data);
    EXPECT_EQ(text.rfind("zavo-demoserver 1\n", 0), 0u);
    EXPECT_NE(text.find("account 100001 $argon2"), std::string::npos) << "the password is kept hashed";
    EXPECT_EQ(text.find(" demo\n"), std::string::npos);
    EXPECT_NE(text.find("item 100001 1 1 0 " + Hex("Demo") + " "), std::string::npos) << text;
    EXPECT_NE(text.find("item 100001 0 1 10 " + Hex("100002") + " "), std::string::npos) << text;
    struct stat status {};
    ASSERT_EQ(::stat(data.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    // The server stopped with the script: its port no longer answers.
    std::string first = Read(log1);
    size_t at = first.find("Demo server on 127.0.0.1:");
    ASSERT_NE(at, std::string::npos) << first;
    EXPECT_FALSE(PortAnswers(std::stoi(first.substr(at + 26))));

    // Meanwhile the talker left a message; the second run reads the file,
    // the program signs in again and gets it.
    AddRecord(data, "offline 100001 100003 " + Hex("Back again? Привет"));
    const std::string log2 = m_root.Path() + "/run2.log";
    {
        Process script(run, environment, log2);
        ASSERT_TRUE(WaitUntil([&] { return Read(log2).find("zavo-demoserver: 100001 signed in") != std::string::npos; }))
            << Read(log2);
        ASSERT_TRUE(WaitUntil([&] { return Read(data).find("offline 100001 ") == std::string::npos; })) << Read(data);
        EXPECT_TRUE(WaitUntil([&] { return FileHolds(demo + "/History/1_100003.zhf", "Back again?"); }));
        script.Signal(SIGTERM);
        ASSERT_TRUE(script.Wait()) << Read(log2);
    }
    EXPECT_EQ(Read(log2).find("damaged"), std::string::npos) << Read(log2);
    EXPECT_FALSE(fs::exists(data + ".damaged"));
    EXPECT_NE(Read(data).find("item 100001 0 1 10 " + Hex("100002") + " "), std::string::npos);
}

TEST_F(DemoProcessTest, TheProgramSignsInAgainFromWhatItSavedAtExit) {
    const std::string folder = m_root.Path() + "/program";
    fs::create_directories(folder);
    for (const auto& entry : fs::directory_iterator(kProgramDir))
        if (entry.is_directory() && entry.path().filename() != "History")
            fs::create_directory_symlink(entry.path(), folder + "/" + entry.path().filename().string());

    const std::string serverLog = m_root.Path() + "/server.log";
    const std::string ready = m_root.Path() + "/ready";
    Process server({kProgramDir + "/zavo-demoserver", "--data", m_root.Path() + "/data", "--ready", ready},
                   m_environment, serverLog);
    ASSERT_TRUE(WaitUntil([&] { return !Read(ready).empty(); })) << Read(serverLog);
    std::istringstream words(Read(ready));
    std::string port, uin, password;
    words >> port >> uin >> password;
    ASSERT_EQ(uin, "100001");

    std::map<std::string, std::string> environment = m_environment;
    environment["ZAVO_HOME"] = folder;
    environment["ZAVO_PASSWORD"] = password;
    const std::string log = m_root.Path() + "/program.log";
    {
        Process program({kProgramDir + "/zavo", "--server", "127.0.0.1:" + port, "--uin", uin, "--sign-in"},
                        environment, log);
        ASSERT_TRUE(WaitUntil([&] { return Count(Read(serverLog), "100001 signed in") == 1; })) << Read(log);
        program.Signal(SIGTERM);
        ASSERT_TRUE(program.Wait()) << Read(log);
        ASSERT_TRUE(WaitUntil([&] { return Count(Read(serverLog), "100001 signed off") == 1; }));
        EXPECT_TRUE(WIFEXITED(program.Status()) && WEXITSTATUS(program.Status()) == 0) << Read(log);
    }
    ASSERT_TRUE(fs::exists(folder + "/zavo_pda.zavo"));

    // No server, number or password given: all of it comes from the settings.
    environment["ZAVO_PASSWORD"] = "";
    {
        Process program({kProgramDir + "/zavo", "--sign-in"}, environment, log);
        EXPECT_TRUE(WaitUntil([&] { return Count(Read(serverLog), "100001 signed in") == 2; })) << Read(log);
        program.Signal(SIGTERM);
        EXPECT_TRUE(program.Wait());
    }
    server.Signal(SIGTERM);
    ASSERT_TRUE(server.Wait());
    EXPECT_TRUE(WIFEXITED(server.Status()) && WEXITSTATUS(server.Status()) == 0) << Read(serverLog);
}

}  // namespace

// A small OSCAR server for trying the program on one machine: the loopback
// server of the tests with a demo account and a few demo contacts.
//
//   zavo-demoserver [--data FOLDER] [--ready FILE]
//   zavo-demoserver --data FOLDER --add-account UIN   (password from ZAVO_PASSWORD)
//
// Listens on 127.0.0.1 (ports chosen by the system), writes
// "PORT UIN PASSWORD" to FILE (or prints it) once it is ready, and runs
// until SIGTERM or SIGINT. The account 100001 (password "demo") has one
// group, "Demo", holding:
//   100002 Echo     online with an X-status, answers every message;
//   100003 Talker   free for chat, says something now and then;
//   100004 Sleeper  offline, left two messages for the first sign-in;
//   100005 Walker   away;
//   100006 Worker   occupied, with an X-status.
// With --data the accounts, their lists (groups, contacts, visibility) and
// the offline messages are kept in FOLDER/demoserver.data across runs.
// Accounts signing in and off are told on the standard output.
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "tools/demoserver/DemoServer.h"

namespace {

std::atomic<bool> g_stop{false};

void OnSignal(int) { g_stop = true; }

int Usage() {
    std::fprintf(stderr,
                 "usage: zavo-demoserver [--data FOLDER] [--ready FILE]\n"
                 "       zavo-demoserver --data FOLDER --add-account UIN   (password from ZAVO_PASSWORD)\n");
    return 2;
}

bool WriteReady(const char* path, const std::string& line) {
    std::string temporary = std::string(path) + ".tmp";
    FILE* out = std::fopen(temporary.c_str(), "w");
    if (!out) return false;
    bool written = std::fputs(line.c_str(), out) >= 0;
    written = std::fclose(out) == 0 && written;
    return written && std::rename(temporary.c_str(), path) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    const char* readyFile = nullptr;
    std::string dataFolder, newAccount;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--ready") == 0 && i + 1 < argc) {
            readyFile = argv[++i];
        } else if (std::strcmp(argv[i], "--data") == 0 && i + 1 < argc) {
            dataFolder = argv[++i];
        } else if (std::strcmp(argv[i], "--add-account") == 0 && i + 1 < argc) {
            newAccount = argv[++i];
        } else {
            return Usage();
        }
    }
    if (!newAccount.empty() && dataFolder.empty()) return Usage();
    std::signal(SIGTERM, OnSignal);
    std::signal(SIGINT, OnSignal);

    try {
        if (!newAccount.empty()) {
            const char* password = std::getenv("ZAVO_PASSWORD");
            if (!password || !*password) {
                std::fprintf(stderr, "zavo-demoserver: set the new account's password in ZAVO_PASSWORD\n");
                return 2;
            }
            std::string message;
            bool added = demo::DemoServer::AddAccount(dataFolder, newAccount, password, message);
            if (!message.empty()) std::fprintf(stderr, "zavo-demoserver: %s\n", message.c_str());
            return added ? 0 : 1;
        }
        demo::DemoServer server(dataFolder);
        if (!server.Notice().empty()) std::fprintf(stderr, "zavo-demoserver: %s\n", server.Notice().c_str());

        std::string ready =
            std::to_string(server.LoginPort()) + " " + demo::kDemoUin + " " + demo::kDemoPassword + "\n";
        if (readyFile) {
            if (!WriteReady(readyFile, ready)) {
                std::fprintf(stderr, "zavo-demoserver: cannot write %s\n", readyFile);
                return 1;
            }
        } else {
            std::fputs(ready.c_str(), stdout);
            std::fflush(stdout);
        }
        while (!g_stop) {
            for (const std::string& line : server.Tick()) std::printf("zavo-demoserver: %s\n", line.c_str());
            std::fflush(stdout);
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        std::string message;
        if (!server.Save(message)) {
            std::fprintf(stderr, "zavo-demoserver: %s\n", message.c_str());
            return 1;
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "zavo-demoserver: %s\n", error.what());
        return 1;
    }
    return 0;
}

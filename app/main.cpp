// The program: one application state for the whole run.
//
//   zavo [--server HOST[:PORT]] [--uin UIN] [--sign-in]
//        [--update-address HOST[:PORT][/PATH]]
//
// --server and --uin replace the account's stored login server and number
// (kept in the settings at exit); the password, when given, comes from the
// environment variable ZAVO_PASSWORD, never from the command line where
// other users could read it. --sign-in goes online once the window shows.
// --update-address stores where the daily update check asks ("" turns the
// check off again, which is the default).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/CApplication.h"
#include "app/CConversationWindows.h"
#include "app/TlvBlock.h"

namespace {

CString Wide(const std::string& text) { return zavo::FromUtf8(reinterpret_cast<const BYTE*>(text.data()), text.size()); }

struct Options {
    std::string host;
    int port = 0;
    std::string uin;
    bool signIn = false;
    bool setUpdateAddress = false;
    std::string updateAddress;
};

bool Parse(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        if (argument == "--sign-in") {
            options.signIn = true;
        } else if (argument == "--update-address" && i + 1 < argc) {
            options.setUpdateAddress = true;
            options.updateAddress = argv[++i];
            CUpdateCheck::Address address;
            if (!options.updateAddress.empty() && !CUpdateCheck::ParseAddress(Wide(options.updateAddress), address))
                return false;
        } else if ((argument == "--server" || argument == "--uin") && i + 1 < argc) {
            std::string value = argv[++i];
            if (argument == "--uin") {
                options.uin = value;
                continue;
            }
            size_t colon = value.rfind(':');
            options.host = value.substr(0, colon);
            if (colon != std::string::npos) {
                char* end = nullptr;
                long port = std::strtol(value.c_str() + colon + 1, &end, 10);
                if (!end || *end || port <= 0 || port > 65535) return false;
                options.port = int(port);
            }
            if (options.host.empty()) return false;
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!Parse(argc, argv, options)) {
        std::fprintf(stderr,
                     "usage: zavo [--server HOST[:PORT]] [--uin UIN] [--sign-in]"
                     " [--update-address HOST[:PORT][/PATH]]\n");
        return 2;
    }
    CApplication application(&CConversationWindows::Make);
    if (!application.InitInstance(SW_SHOW)) return 0;
    application.Protocol().EditSettings([&](CICQSettings& account) {
        if (!options.host.empty()) {
            account.serverHost = Wide(options.host);
            if (options.port) account.serverPort = options.port;
        }
        if (!options.uin.empty()) account.uin = Wide(options.uin);
        if (const char* password = std::getenv("ZAVO_PASSWORD")) account.password = Wide(password);
    });
    if (options.setUpdateAddress) application.Settings().SetUpdateAddress(Wide(options.updateAddress));
    if (options.signIn) application.Protocol().Login(0);
    return application.Run();
}

// A child process saving settings or appending history is killed (SIGKILL)
// at many points: afterwards the files are always readable, and nothing the
// child had reported saved is lost.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "app/CHistory.h"
#include "app/CSettings.h"
#include "tests/support/TempFolder.h"

namespace {

void Acknowledge(int channel, unsigned number) {
    std::string line = std::to_string(number) + "\n";
    if (::write(channel, line.data(), line.size()) != ssize_t(line.size())) _exit(3);
}

// The child: saves in a loop, reporting each number as soon as it is saved,
// until it is killed. Each test runs in a process of its own with no other
// thread, so the child may be forked without exec.
[[noreturn]] void SaveSettingsForever(const CString& folder, int channel) {
    CSettings settings(folder);
    if (settings.Read() == CSettings::kShort) _exit(4);  // a damaged file: the test fails
    CString padding(std::u16string(400, u'ж').c_str());
    for (unsigned number = settings.GetLastUpdateCheck().GetUnixTime() + 1;; ++number) {
        // Two options per number: the file grows and shrinks across saves.
        settings.SetLanguage(number % 2 ? padding : CString(u"English"));
        if (settings.SetLastUpdateCheck(CTime(DWORD(number))) != CSettings::kDone) _exit(5);
        Acknowledge(channel, number);
    }
}

// Each batch of runs appends to a history of its own, so that reading it
// back after every kill stays cheap.
CString g_contact(u"555");

[[noreturn]] void AppendHistoryForever(const CString& folder, int channel) {
    CHistory history(folder);
    std::vector<HistoryRecord> records;
    int read = history.ReadRecords(g_contact, records);
    if (read != CHistory::kDone && read != CHistory::kCannotOpen) _exit(4);
    for (unsigned number = unsigned(records.size()) + 1;; ++number) {
        std::string text = "message " + std::to_string(number);
        if (history.Append(g_contact, CString(u"Kill"), CHistory::Direction::Received, number,
                           CString(std::u16string(text.begin(), text.end()).c_str())) != CHistory::kDone)
            _exit(5);
        Acknowledge(channel, number);
    }
}

// Runs the child until it has saved at least once, lets it go on for
// `delay` microseconds, kills it; returns the last number it reported.
long RunAndKill(void (*save)(const CString&, int), const CString& folder, unsigned delay) {
    int channel[2];
    if (::pipe(channel) != 0) return -1;
    pid_t child = ::fork();
    if (child < 0) return -1;
    if (child == 0) {
        ::close(channel[0]);
        save(folder, channel[1]);
        _exit(6);
    }
    ::close(channel[1]);
    std::string received;
    char buffer[256];
    // The first report: the child is inside its loop.
    while (received.find('\n') == std::string::npos) {
        ssize_t got = ::read(channel[0], buffer, sizeof buffer);
        if (got <= 0) break;
        received.append(buffer, size_t(got));
    }
    ::usleep(delay);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    for (ssize_t got; (got = ::read(channel[0], buffer, sizeof buffer)) > 0;) received.append(buffer, size_t(got));
    ::close(channel[0]);
    if (!WIFSIGNALED(status)) return -2;  // the child stopped on its own: it found a damaged file
    size_t end = received.rfind('\n');
    if (end == std::string::npos) return 0;
    size_t start = received.rfind('\n', end - 1);
    return std::atol(received.substr(start == std::string::npos ? 0 : start + 1).c_str());
}

CString PlatformFolder(const TempFolder& home) { return CString(home.PlatformPath().c_str()) + CString(u"\\"); }

// A kill (not a power cut) is what is tested: the system's file cache
// outlives the process, so the files may live in memory (/dev/shm), which
// keeps hundreds of flushing runs quick.
class KillFolder {
public:
    KillFolder() {
        const char* previous = std::getenv("TMPDIR");
        if (previous) m_previous = previous;
        if (::access("/dev/shm", W_OK) == 0) setenv("TMPDIR", "/dev/shm", 1);
        m_folder = std::make_unique<TempFolder>();
        if (previous)
            setenv("TMPDIR", m_previous.c_str(), 1);
        else
            unsetenv("TMPDIR");
    }
    const TempFolder& Get() const { return *m_folder; }

private:
    std::string m_previous;
    std::unique_ptr<TempFolder> m_folder;
};

constexpr int kKills = 150;

unsigned Delay(int run) { return unsigned(run * 137 % 2500); }

}  // namespace

TEST(KillDuringSave, SettingsStayReadableAndKeepEverySave) {
    KillFolder temporary;
    const TempFolder& home = temporary.Get();
    CString folder = PlatformFolder(home);
    long saved = 0;
    for (int run = 0; run < kKills; ++run) {
        long reported = RunAndKill(SaveSettingsForever, folder, Delay(run));
        ASSERT_GE(reported, 0) << "run " << run;
        if (reported > saved) saved = reported;
        CSettings settings(PlatformFolder(home));
        ASSERT_EQ(settings.Read(), CSettings::kDone) << "run " << run;
        long stored = long(settings.GetLastUpdateCheck().GetUnixTime());
        // Everything reported is there; at most the save in flight went further.
        ASSERT_GE(stored, saved) << "run " << run;
        ASSERT_LE(stored, saved + 1) << "run " << run;
        saved = stored;
        // The other option, saved separately, is whole in either of its forms.
        CString language = settings.GetLanguage();
        ASSERT_TRUE(language == CString(std::u16string(400, u'ж').c_str()) || language == CString(u"English"));
    }
    EXPECT_GT(saved, kKills);
}

TEST(KillDuringSave, HistoryKeepsWholeRecordsOnly) {
    KillFolder temporary;
    const TempFolder& home = temporary.Get();
    CString folder = PlatformFolder(home);
    CHistory history(folder);
    long saved = 0;
    for (int run = 0; run < kKills; ++run) {
        if (run % 30 == 0) {
            g_contact = CString(std::u16string(u"555-" + std::u16string(1, char16_t(u'a' + run / 30))).c_str());
            saved = 0;
        }
        long reported = RunAndKill(AppendHistoryForever, folder, Delay(run));
        ASSERT_GE(reported, 0) << "run " << run;
        if (reported > saved) saved = reported;
        std::vector<HistoryRecord> records;
        HistoryHeader header;
        ASSERT_EQ(history.ReadRecords(g_contact, records, &header), CHistory::kDone) << "run " << run;
        long stored = long(records.size());
        ASSERT_EQ(long(header.count), stored) << "run " << run;
        ASSERT_GE(stored, saved) << "run " << run;
        ASSERT_LE(stored, saved + 1) << "run " << run;
        for (size_t i = 0; i < records.size(); ++i) {
            ASSERT_EQ(records[i].number, i + 1);
            std::string text = "message " + std::to_string(i + 1);
            ASSERT_TRUE(records[i].text == CString(std::u16string(text.begin(), text.end()).c_str()));
        }
        saved = stored;
    }
    EXPECT_GT(saved, 30);
}

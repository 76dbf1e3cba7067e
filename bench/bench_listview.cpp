// The rich list view at chat size (240 x 228) holding 1,000 messages, the
// last ones showing 7 animated smilies, on the headless device:
//   one animation step's repaint (goal: under 2 ms),
//   appending a message (goal: under 1 ms),
//   laying out all 1,000 messages afresh (goal: under 20 ms).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "controls/CCharItem.h"
#include "controls/CListView.h"
#include "platform/Win32.h"
#include "platform/ui/Device.h"

namespace {

// Reaches the items to make their layouts stale.
class ChatView : public CListView {
public:
    // Marks every item's layout stale so the next height query lays out all of them again.
    void ForgetLayouts() {
        for (CLVItem& item : m_items) item.Invalidate();
    }
};

// A negative height asks GDI for a character height of 12 rather than a cell height.
LOGFONTW Font(LONG weight) {
    LOGFONTW font{};
    font.lfHeight = -12;
    font.lfWeight = weight;
    const char16_t face[] = u"Tahoma";
    // Copies the face name character by character; the zero-initialised struct supplies the
    // terminator.
    for (int i = 0; face[i]; ++i) font.lfFaceName[i] = face[i];
    return font;
}

// Builds a path under the program folder with every forward slash turned into a backslash.
std::u16string SmileyPath(const char* name) {
    std::u16string path;
    for (char c : std::string(ZAVO_PROGRAM_DIR "/Smilies/Animated/") + name + ".gif")
        path += c == '/' ? u'\\' : char16_t(c);
    return path;
}

struct Chat {
    HWND parent = nullptr;
    ChatView view;
    LOGFONTW header = Font(FW_NORMAL), body = Font(FW_NORMAL);

    Chat() {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = DefWindowProcW;
        windowClass.lpszClassName = u"BenchChat";
        RegisterClassW(&windowClass);
        // The parent is 240 by 268; the view inside it, from y = 20 to 248, is 240 by 228.
        parent = CreateWindowExW(0, u"BenchChat", u"Chat", WS_VISIBLE, 0, 26, 240, 268, nullptr, nullptr, nullptr,
                                 nullptr);
        view.Create(WS_CHILD | WS_VISIBLE, RECT{0, 20, 240, 248}, parent, 12345);
        // Numbers 996 to 999 get smilies: 2, 2, 2, then 1 for the last, 7 in all.
        for (int i = 0; i < 1000; ++i) Add(i, i >= 996);
        view.ScrollToBottom(0);
        DeviceRunUntilIdle();
    }

    // A message: "Name : " and a body, the last few with smilies.
    int Add(int number, bool smilies) {
        int index = view.AddItem(CString(number % 2 ? u"Ann : " : u"Me : "), header, number % 2 ? 0x0000FF : 0xFF0000,
                                 0, 0);
        CItems text(CString((u"message " + std::u16string(1, char16_t(u'0' + number % 10)) +
                             u" about the weather, the trip and what to bring along ")
                                .c_str()));
        if (smilies) {
            static const char* names[] = {"ab", "ag", "ad", "ae", "ai", "aq", "au"};
            for (int k = 0; k < (number == 999 ? 1 : 2); ++k) {  // 7 in the last four
                auto* picture = new CGIFItem();
                // Picks names cyclically by number + k, so neighbouring messages show different
                // smilies.
                picture->Load(SmileyPath(names[(number + k) % 7]).c_str());
                picture->SetText(CString(u":-)"));
                text.push_back(picture);
            }
        }
        view.AddSubItem(index, text, body, 0, 0);
        return index;
    }
};

Chat& TheChat() {
    // Built once on first use and never freed, so all three benchmarks share the same view.
    static Chat* chat = new Chat;
    return *chat;
}

void BM_AnimationFrameRepaint(benchmark::State& state) {
    Chat& chat = TheChat();
    // The area one animated smiley occupies near the bottom of the view, repainted on each step.
    RECT picture{40, 200, 60, 220};
    for (auto _ : state) {
        // FALSE skips background erasing, so only the repaint itself is measured.
        InvalidateRect(chat.view.GetHWND(), &picture, FALSE);
        UpdateWindow(chat.view.GetHWND());
    }
}
BENCHMARK(BM_AnimationFrameRepaint)->Unit(benchmark::kMillisecond);

void BM_LayOutAll(benchmark::State& state) {
    Chat& chat = TheChat();
    for (auto _ : state) {
        chat.view.ForgetLayouts();
        // Querying the total height forces the layout of every stale item.
        benchmark::DoNotOptimize(chat.view.GetItemsHeight());
    }
    state.counters["items"] = double(chat.view.GetData().size());
}
BENCHMARK(BM_LayOutAll)->Unit(benchmark::kMillisecond);

void BM_AppendMessage(benchmark::State& state) {
    Chat& chat = TheChat();
    int number = 1000;
    for (auto _ : state) {
        // Numbers continue from 1000 and the list grows by one message per iteration, without
        // smilies.
        int index = chat.Add(number++, false);
        chat.view.Update(index);
    }
}
BENCHMARK(BM_AppendMessage)->Unit(benchmark::kMillisecond)->Iterations(200);

}  // namespace

int main(int argc, char** argv) {
    // Chooses the headless backend before any window or device is created.
    setenv("ZAVO_BACKEND", "headless", 1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

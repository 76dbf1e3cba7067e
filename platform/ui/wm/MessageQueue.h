// Inside the platform layer: the message queue of each thread, the device
// clock that timers run on, and the queue of raw input waiting to become
// messages.
#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/ui/Windows.h"

namespace platform::ui {

struct ThreadQueue;

struct SentMessage {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    LRESULT result = 0;
    bool done = false;                    // guarded by the sender's queue lock
    std::shared_ptr<ThreadQueue> sender;  // woken when done
};

struct Timer {
    HWND window;
    UINT_PTR id;
    UINT period;
    TIMERPROC procedure;
    DWORD due;
};

struct ThreadQueue {
    DWORD threadId = 0;
    std::mutex lock;
    std::condition_variable changed;
    std::deque<MSG> posted;
    std::deque<std::shared_ptr<SentMessage>> sent;
    std::vector<Timer> timers;
    bool quit = false;
    int quitCode = 0;
    bool alive = true;
    DWORD lastMessageTime = 0;

    void Wake() { changed.notify_all(); }
};

// The calling thread's queue, made on first use.
std::shared_ptr<ThreadQueue> CurrentQueue();
std::shared_ptr<ThreadQueue> QueueOfThread(DWORD threadId);
// Wakes every waiting thread (new input, time passed).
void WakeAllQueues();
// The earliest due time of any thread's timers; false when there is none.
bool EarliestTimer(DWORD& due);

// Device time: real milliseconds with a real-time backend, the injected
// time in headless mode.
DWORD Now();
void AdvanceClock(DWORD milliseconds);
void ResetClock();
bool RealTime();

// Raw input.
enum class InputKind { StylusDown, StylusMove, StylusUp, KeyDown, KeyUp, Character, Wait, Hold };
struct RawInput {
    InputKind kind;
    int x = 0, y = 0;     // screen coordinates
    UINT value = 0;       // key, character or milliseconds
};
void PushInput(const RawInput& input);
void ClearInput();
// Takes the next raw input for the calling thread: true with `message`
// filled when it became a message for one of this thread's windows; input
// meant for other threads is posted to them, waits move the clock on.
// `progressed` tells whether anything was taken at all.
bool PullInput(MSG& message, bool& progressed);
bool InputPending();

// The next message for this thread, as GetMessageW / PeekMessageW take it.
bool NextMessage(MSG& message, HWND filter, UINT first, UINT last, bool remove, bool wait);

}  // namespace platform::ui

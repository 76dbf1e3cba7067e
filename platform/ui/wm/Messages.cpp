// The message queue of each thread: posting, sending (also across
// threads), taking messages in the device's order of priority, timers.
#include <algorithm>
#include <atomic>
#include <functional>
#include <map>

#include "platform/runtime/Threads.h"

#include "platform/ui/backends/Backend.h"
#include "platform/ui/wm/MessageQueue.h"
#include "platform/ui/wm/WindowManager.h"

using namespace platform::ui;

namespace {

// Maps each thread id to its queue through a weak pointer, so the registry by itself never keeps
// an ended thread's queue alive; the thread's own reference sits in its QueueHolder.
struct QueueRegistry {
    std::mutex lock;
    std::map<DWORD, std::weak_ptr<ThreadQueue>> queues;
};

QueueRegistry& Registry() {
    // Never deleted, so QueueHolder destructors that run as threads end, even late in process
    // exit, can still lock it and erase from it.
    static QueueRegistry* registry = new QueueRegistry;  // lives until the process ends
    return *registry;
}

// Ends a thread's queue with the thread: senders waiting on it get 0.
struct QueueHolder {
    // Stays empty until CurrentQueue first runs on this thread; a thread that never used a queue
    // skips all of the clean-up below.
    std::shared_ptr<ThreadQueue> queue;
    ~QueueHolder() {
        if (!queue) return;
        {
            std::lock_guard<std::mutex> guard(Registry().lock);
            // The queue leaves the registry before it is marked dead, so QueueOfThread,
            // WakeAllQueues and EarliestTimer stop finding it first.
            Registry().queues.erase(queue->threadId);
        }
        std::deque<std::shared_ptr<SentMessage>> pending;
        {
            std::lock_guard<std::mutex> guard(queue->lock);
            // With alive false, PostMessageW and SendMessageW refuse new work under this same
            // lock, so nothing can join `sent` after the swap.
            queue->alive = false;
            pending.swap(queue->sent);
        }
        // Each abandoned sender is released with result still 0. Only one sender's lock is held at
        // a time, and never together with this queue's lock.
        for (auto& sent : pending) {
            std::lock_guard<std::mutex> guard(sent->sender->lock);
            sent->done = true;
            sent->sender->Wake();
        }
    }
};

// Destroyed when the thread exits, which runs the clean-up above for that thread's queue.
thread_local QueueHolder t_queue;

// The queue of the window's thread, or the caller's for no window.
std::shared_ptr<ThreadQueue> QueueFor(HWND window) {
    // A handle that no longer names a window gives null, which posting and the timer functions
    // report as failure.
    if (!window) return CurrentQueue();
    auto object = FindWindowObject(window);
    return object ? object->queue : nullptr;
}

bool InRange(UINT message, UINT first, UINT last) {
    // A 0,0 range means no filter, as GetMessageW uses it. Otherwise both ends are inclusive, so
    // first 0x100 and last 0x108 accept 0x100 and 0x108 alike.
    return (first == 0 && last == 0) || (message >= first && message <= last);
}

bool MatchesWindow(HWND window, HWND filter) {
    // A null filter matches everything, thread messages with a null hwnd included; a given filter
    // also accepts messages for any window IsChild reports under it.
    return !filter || window == filter || IsChild(filter, window);
}

// Handles every message other threads have sent to this one.
void HandleSentMessages(ThreadQueue& queue) {
    // Takes one message at a time and drops the lock before calling the procedure, so the
    // procedure may post or send to this thread; anything sent meanwhile is handled in the same
    // loop.
    while (true) {
        std::shared_ptr<SentMessage> sent;
        {
            std::lock_guard<std::mutex> guard(queue.lock);
            if (queue.sent.empty()) return;
            sent = queue.sent.front();
            queue.sent.pop_front();
        }
        // A window destroyed after the send was queued still completes it, with result 0, so the
        // sender is not left waiting.
        LRESULT result = IsWindow(sent->window)
                             ? CallProcedure(sent->window, sent->message, sent->wParam, sent->lParam)
                             : 0;
        // done is written under the sender's lock, the lock SendMessageW holds while it checks
        // done and waits, so the wake-up cannot fall between its check and its wait.
        std::lock_guard<std::mutex> guard(sent->sender->lock);
        sent->result = result;
        sent->done = true;
        sent->sender->Wake();
    }
}

// Returns the first posted message, in posting order, that passes both filters; with remove false
// it stays queued, so a later call finds it again.
bool TakePosted(ThreadQueue& queue, MSG& message, HWND filter, UINT first, UINT last, bool remove) {
    std::vector<MSG> candidates;
    {
        std::lock_guard<std::mutex> guard(queue.lock);
        candidates.assign(queue.posted.begin(), queue.posted.end());
    }
    // The window filter needs the window lock, so it is checked on a copy.
    for (size_t i = 0; i < candidates.size(); ++i) {
        const MSG& candidate = candidates[i];
        if (!InRange(candidate.message, first, last) || !MatchesWindow(candidate.hwnd, filter)) continue;
        message = candidate;
        if (remove) {
            std::lock_guard<std::mutex> guard(queue.lock);
            // Only this thread removes posted messages, so index i is still it.
            queue.posted.erase(queue.posted.begin() + ptrdiff_t(i));
        }
        return true;
    }
    return false;
}

// A window of this thread that needs painting, parents before children.
HWND FindPaintable(DWORD threadId, HWND filter) {
    // Holds the window-manager lock for the whole walk, so Locked pointers stay valid. The search
    // is depth-first, taking top-level windows in order.
    std::lock_guard<std::mutex> guard(Wm().lock);
    HWND found = nullptr;
    std::function<bool(HWND)> visit = [&](HWND handle) {
        Window* window = Locked(handle);
        // A hidden window ends the descent, so children of a hidden parent are never found, even
        // with a non-empty update area.
        if (!window || !(window->style & WS_VISIBLE)) return false;
        // A window owned by another thread is skipped, but its children are still searched, since
        // one of them may belong to this thread.
        if (window->queue && window->queue->threadId == threadId && !IsRectEmptyish(window->update) &&
            (!filter || handle == filter)) {
            found = handle;
            return true;
        }
        for (HWND child : window->children)
            if (visit(child)) return true;
        return false;
    };
    for (HWND top : Wm().topLevels)
        if (visit(top)) break;
    if (found && filter && found != filter) return nullptr;
    return found;
}

bool TakeTimer(ThreadQueue& queue, MSG& message, HWND filter, bool remove) {
    // Now is read before the lock is taken. Every comparison uses a signed difference so it
    // survives the millisecond counter wrapping: with now 5 and due 0xFFFFFFF0, now - due is 21,
    // so the timer is due.
    DWORD now = Now();
    std::lock_guard<std::mutex> guard(queue.lock);
    // The timer most overdue fires first; a late timer fires once.
    Timer* due = nullptr;
    for (Timer& timer : queue.timers) {
        if (int32_t(now - timer.due) < 0) continue;
        if (filter && timer.window != filter) continue;
        // Among due timers the earliest due time wins; on a tie the one earlier in the vector
        // stays.
        if (!due || int32_t(timer.due - due->due) < 0) due = &timer;
    }
    if (!due) return false;
    // The procedure pointer travels in lParam, where DispatchMessageW looks for it. The time field
    // is the current time, not the time the timer was due.
    message = MSG{due->window, WM_TIMER, due->id, reinterpret_cast<LPARAM>(due->procedure), now, {}};
    // Rescheduling from now, not from the old due time: due 100 with period 50, taken at 260,
    // becomes due 310 instead of owing ticks for 150, 200 and 250. With remove false the timer
    // stays due, so a peek and then a get both see it.
    if (remove) due->due = now + due->period;
    return true;
}

}  // namespace

namespace platform::ui {

std::shared_ptr<ThreadQueue> CurrentQueue() {
    // The first call on a thread makes and registers its queue; every later call on that thread
    // returns the same one.
    if (!t_queue.queue) {
        auto queue = std::make_shared<ThreadQueue>();
        queue->threadId = GetCurrentThreadId();
        std::lock_guard<std::mutex> guard(Registry().lock);
        Registry().queues[queue->threadId] = queue;
        t_queue.queue = queue;
    }
    return t_queue.queue;
}

std::shared_ptr<ThreadQueue> QueueOfThread(DWORD threadId) {
    std::lock_guard<std::mutex> guard(Registry().lock);
    auto found = Registry().queues.find(threadId);
    // A thread id that never made a queue, or whose queue has ended, gives null.
    return found == Registry().queues.end() ? nullptr : found->second.lock();
}

void WakeAllQueues() {
    // Gathers live queues under the registry lock and wakes them only after releasing it, so here
    // no queue lock is taken while the registry lock is held.
    std::vector<std::shared_ptr<ThreadQueue>> queues;
    {
        std::lock_guard<std::mutex> guard(Registry().lock);
        for (auto& [id, weak] : Registry().queues)
            if (auto queue = weak.lock()) queues.push_back(queue);
    }
    for (auto& queue : queues) {
        std::lock_guard<std::mutex> guard(queue->lock);
        queue->Wake();
    }
}

// Scans the timers of every live thread, not just the caller's. due is written only when some
// timer exists.
bool EarliestTimer(DWORD& due) {
    std::vector<std::shared_ptr<ThreadQueue>> queues;
    {
        std::lock_guard<std::mutex> guard(Registry().lock);
        for (auto& [id, weak] : Registry().queues)
            if (auto queue = weak.lock()) queues.push_back(queue);
    }
    bool any = false;
    DWORD now = Now();
    for (auto& queue : queues) {
        std::lock_guard<std::mutex> guard(queue->lock);
        for (const Timer& timer : queue->timers) {
            if (!any || int32_t(timer.due - due) < 0) due = timer.due;
            any = true;
        }
    }
    // An overdue earliest time is raised to now: with now 500 and timers due at 450 and 700, due
    // becomes 500.
    if (any && int32_t(due - now) < 0) due = now;
    return any;
}

// Each pass tries sources in a fixed order: messages sent by other threads (run here, never
// returned), then posted messages, raw input, quit, paint and timers. The first source that yields
// a message ends the loop.
bool NextMessage(MSG& message, HWND filter, UINT first, UINT last, bool remove, bool wait) {
    auto queue = CurrentQueue();
    Backend& backend = CurrentBackend();
    while (true) {
        HandleSentMessages(*queue);
        if (TakePosted(*queue, message, filter, first, last, remove)) break;
        bool progressed = false;
        // Raw input is pulled only when the range admits mouse or key messages, because pulling
        // consumes input and may post it to other threads.
        if (InRange(WM_MOUSEMOVE, first, last) || InRange(WM_KEYDOWN, first, last)) {
            MSG input;
            if (PullInput(input, progressed)) {
                // A peeked input message goes back to the front of posted, so the next call
                // returns it through TakePosted rather than pulling fresh input.
                if (!remove) {
                    std::lock_guard<std::mutex> guard(queue->lock);
                    queue->posted.push_front(input);
                }
                message = input;
                break;
            }
            // Input was taken but gave no message for this thread (it went to another thread, or a
            // wait moved the clock), so all sources are tried again.
            if (progressed) continue;
        }
        {
            std::lock_guard<std::mutex> guard(queue->lock);
            // Quit reaches only unfiltered calls, and only after posted messages and input, so
            // whatever was already queued is delivered first.
            if (queue->quit && !filter) {
                message = MSG{nullptr, WM_QUIT, WPARAM(queue->quitCode), 0, Now(), {}};
                // A peek leaves the flag set, so a following GetMessageW still sees the quit.
                if (remove) queue->quit = false;
                break;
            }
        }
        // WM_PAINT is made on demand, never queued, and ignores remove. Nothing here clears the
        // update area, so the window keeps yielding WM_PAINT until BeginPaint or ValidateRect
        // empties it.
        if (InRange(WM_PAINT, first, last))
            if (HWND paintable = FindPaintable(queue->threadId, filter)) {
                message = MSG{paintable, WM_PAINT, 0, 0, Now(), {}};
                break;
            }
        // Timers are tried last, so a steady stream of posted messages, input or paints keeps
        // WM_TIMER back.
        if (InRange(WM_TIMER, first, last) && TakeTimer(*queue, message, filter, remove)) break;

        backend.Idle();
        // A true Pump means the backend did something, so every source is checked again before
        // deciding to wait.
        if (backend.Pump()) continue;
        // PeekMessageW ends here with false when nothing was found.
        if (!wait) return false;
        std::unique_lock<std::mutex> lock(queue->lock);
        // Checked again under the lock, because another thread may have posted, sent or set quit
        // since the checks above.
        if (!queue->sent.empty() || !queue->posted.empty() || queue->quit) continue;
        lock.unlock();
        // Pending input is checked with the queue lock released, and the lock is taken again
        // before waiting.
        if (InputPending()) continue;
        lock.lock();
        // A real-time backend is polled for input and timers; headless
        // time only moves when told, which wakes every queue.
        if (RealTime())
            queue->changed.wait_for(lock, std::chrono::milliseconds(backend.PollMilliseconds()));
        else
            queue->changed.wait(lock);
    }
    // A message made with time 0 records the current time instead; GetMessageTime reports this
    // value.
    queue->lastMessageTime = message.time ? message.time : Now();
    return true;
}

}  // namespace platform::ui

BOOL GetMessageW(LPMSG message, HWND window, UINT first, UINT last) {
    // A null pointer, or a handle that no longer names a window, fails with -1 before any waiting.
    if (!message || (window && !IsWindow(window))) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return -1;
    }
    NextMessage(*message, window, first, last, true, true);
    // A quit gives FALSE and any other message TRUE, so a loop that runs while the result is
    // positive stops on quit.
    return message->message == WM_QUIT ? FALSE : TRUE;
}

BOOL PeekMessageW(LPMSG message, HWND window, UINT first, UINT last, UINT remove) {
    if (!message) return FALSE;
    // Only the PM_REMOVE bit of `remove` is read; any other flags in it are ignored.
    return NextMessage(*message, window, first, last, (remove & PM_REMOVE) != 0, false) ? TRUE : FALSE;
}

BOOL WaitMessage() {
    MSG message;
    // Unfiltered and not removing, so it returns as soon as anything is available and leaves that
    // message queued; sent messages are still run while it waits.
    NextMessage(message, nullptr, 0, 0, false, true);
    return TRUE;
}

DWORD GetMessageTime() { return CurrentQueue()->lastMessageTime; }

BOOL TranslateMessage(const MSG* message) {
    // Only key-downs for return, escape, backspace and tab become WM_CHAR, posted to the same
    // window with the same lParam; every other key gives FALSE.
    if (!message || message->message != WM_KEYDOWN) return FALSE;
    WPARAM character = 0;
    switch (message->wParam) {
    case VK_RETURN: character = 13; break;
    case VK_ESCAPE: character = 27; break;
    case VK_BACK: character = 8; break;
    case VK_TAB: character = 9; break;
    default: return FALSE;
    }
    return PostMessageW(message->hwnd, WM_CHAR, character, message->lParam);
}

LRESULT DispatchMessageW(const MSG* message) {
    if (!message || !message->hwnd) {
        // A window-less timer message runs its TIMERPROC with a null window; any other window-less
        // message is dropped with 0.
        if (message && message->message == WM_TIMER && message->lParam)
            reinterpret_cast<TIMERPROC>(message->lParam)(nullptr, WM_TIMER, message->wParam, message->time);
        return 0;
    }
    if (message->message == WM_TIMER && message->lParam) {
        // A timer that carries a procedure runs it in place of the window procedure, reading the
        // lParam that TakeTimer filled in.
        reinterpret_cast<TIMERPROC>(message->lParam)(message->hwnd, WM_TIMER, message->wParam, message->time);
        return 0;
    }
    if (!IsWindow(message->hwnd)) return 0;
    return CallProcedure(message->hwnd, message->message, message->wParam, message->lParam);
}

BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto queue = QueueFor(window);
    if (!queue) return FALSE;
    std::lock_guard<std::mutex> guard(queue->lock);
    // A queue whose thread has ended refuses posts, so nothing is queued that no one would take.
    if (!queue->alive) return FALSE;
    queue->posted.push_back(MSG{window, message, wParam, lParam, Now(), {}});
    queue->Wake();
    return TRUE;
}

BOOL PostThreadMessageW(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam) {
    auto queue = QueueOfThread(threadId);
    if (!queue) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard<std::mutex> guard(queue->lock);
    queue->posted.push_back(MSG{nullptr, message, wParam, lParam, Now(), {}});
    queue->Wake();
    return TRUE;
}

void PostQuitMessage(int exitCode) {
    auto queue = CurrentQueue();
    std::lock_guard<std::mutex> guard(queue->lock);
    // Only a flag is set; NextMessage turns it into WM_QUIT once posted messages and input are
    // used up. A second call before then keeps only the last code.
    queue->quit = true;
    queue->quitCode = exitCode;
    queue->Wake();
}

LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto object = FindWindowObject(window);
    if (!object) return 0;
    auto own = CurrentQueue();
    // A window on this thread, or one with no queue, is called directly, so a send from a thread
    // to its own window never waits.
    if (!object->queue || object->queue == own) return CallProcedure(window, message, wParam, lParam);

    auto sent = std::make_shared<SentMessage>();
    *sent = SentMessage{window, message, wParam, lParam, 0, false, own};
    {
        std::lock_guard<std::mutex> guard(object->queue->lock);
        // The target thread has ended; the send gives 0 instead of waiting.
        if (!object->queue->alive) return 0;
        object->queue->sent.push_back(sent);
        object->queue->Wake();
    }
    // While waiting, handle what others send to this thread, so that two
    // threads sending to each other do not wait for ever.
    std::unique_lock<std::mutex> lock(own->lock);
    // done is checked under own->lock, which both HandleSentMessages and the queue clean-up hold
    // while setting it.
    while (!sent->done) {
        if (!own->sent.empty()) {
            lock.unlock();
            HandleSentMessages(*own);
            lock.lock();
            continue;
        }
        own->changed.wait(lock);
    }
    return sent->result;
}

UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT milliseconds, TIMERPROC procedure) {
    auto queue = QueueFor(window);
    if (!queue) return 0;
    // Periods are raised to USER_TIMER_MINIMUM, so a 0 ms request fires every USER_TIMER_MINIMUM
    // ms instead of on every pass.
    UINT period = std::max(milliseconds, USER_TIMER_MINIMUM);
    std::lock_guard<std::mutex> guard(queue->lock);
    if (!window) {
        // Window-less timers get an identifier of their own.
        static std::atomic<UINT_PTR> next{0x7F00};
        // For a window-less timer the id argument is ignored and each call makes a new id, so only
        // the returned id can later kill it.
        id = ++next;
    }
    auto& timers = queue->timers;
    // Setting a window and id pair that already exists replaces it, which restarts its period from
    // now.
    timers.erase(std::remove_if(timers.begin(), timers.end(),
                                [&](const Timer& t) { return t.window == window && t.id == id; }),
                 timers.end());
    timers.push_back(Timer{window, id, period, procedure, Now() + period});
    queue->Wake();
    // A window timer set with id 0 still returns 1, so success is never reported as 0.
    return window ? (id ? id : 1) : id;
}

BOOL KillTimer(HWND window, UINT_PTR id) {
    auto queue = QueueFor(window);
    if (!queue) return FALSE;
    std::lock_guard<std::mutex> guard(queue->lock);
    auto& timers = queue->timers;
    // FALSE when no timer matched, with the list left unchanged.
    auto end = std::remove_if(timers.begin(), timers.end(), [&](const Timer& t) { return t.window == window && t.id == id; });
    if (end == timers.end()) return FALSE;
    timers.erase(end, timers.end());
    return TRUE;
}

#include "platform/runtime/Trace.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "platform/runtime/Paths.h"

namespace {

struct TraceState {
    std::mutex lock;  // the output file
    // Held while the hook runs, never with `lock`: a hook may trace itself
    // (its own lines skip the hook), and SetTraceHook waits for a running
    // call to finish before the old context goes.
    std::recursive_mutex hookLock;
    TraceHook hook = nullptr;
    void* context = nullptr;
    std::string filePath;  // the file now open, if any
    FILE* file = nullptr;
};

TraceState& State() {
    static TraceState* state = new TraceState;  // traced into until the process ends
    return *state;
}

}  // namespace

thread_local bool t_inHook = false;

void SetTraceHook(TraceHook hook, void* context) {
    TraceState& state = State();
    std::lock_guard<std::recursive_mutex> guard(state.hookLock);
    state.hook = hook;
    state.context = context;
}

void OutputDebugStringW(LPCWSTR text) {
    if (!text) return;
    TraceState& state = State();
    if (!t_inHook) {
        std::lock_guard<std::recursive_mutex> hookGuard(state.hookLock);
        if (state.hook) {
            t_inHook = true;
            state.hook(text, state.context);
            t_inHook = false;
        }
    }
    std::lock_guard<std::mutex> guard(state.lock);

    const char* target = std::getenv("ZAVO_TRACE");
    if (!target || !*target) return;
    std::string line = platform::Utf8FromWide(text);
    if (std::strcmp(target, "1") == 0) {
        std::fwrite(line.data(), 1, line.size(), stderr);
        return;
    }
    if (!state.file || state.filePath != target) {
        if (state.file) std::fclose(state.file);
        state.filePath = target;
        state.file = std::fopen(target, "a");
        if (!state.file) return;
    }
    std::fwrite(line.data(), 1, line.size(), state.file);
    std::fflush(state.file);
}

#include "platform/runtime/Trace.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "platform/runtime/Paths.h"

namespace {

struct TraceState {
    std::mutex lock;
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

void SetTraceHook(TraceHook hook, void* context) {
    TraceState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    state.hook = hook;
    state.context = context;
}

void OutputDebugStringW(LPCWSTR text) {
    if (!text) return;
    TraceState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    if (state.hook) state.hook(text, state.context);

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

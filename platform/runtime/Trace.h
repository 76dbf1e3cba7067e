// Debug output. Each call writes its text, converted to UTF-8, to the
// trace: standard error when ZAVO_TRACE=1, the end of the file that
// ZAVO_TRACE names otherwise, nowhere when it is unset or empty. Callers
// end their lines with "\n" themselves and never trace a secret.
#pragma once

#include "platform/runtime/Types.h"

void OutputDebugStringW(LPCWSTR text);

// Lets tests see every trace text (whatever ZAVO_TRACE says); null removes
// the hook. The hook runs on the thread that traces.
typedef void (*TraceHook)(LPCWSTR text, void* context);
void SetTraceHook(TraceHook hook, void* context);

/*
 * Tests the two outlets of OutputDebugStringW. The first is a hook set with SetTraceHook, which
 * receives each line until it is cleared and is not re-entered from inside itself. The second is a
 * file named by the ZAVO_TRACE variable, which is written as UTF-8 only while the variable is set.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/Win32.h"
#include "tests/support/TempFolder.h"

TEST(Trace, HookSeesEveryLine) {
    std::u16string seen;
    SetTraceHook([](LPCWSTR text, void* context) { *static_cast<std::u16string*>(context) += text; }, &seen);
    OutputDebugStringW(u"Send CLI_IDENT\n");
    // A null string adds nothing to what the hook has seen.
    OutputDebugStringW(nullptr);
    OutputDebugStringW(u"Привет\n");
    SetTraceHook(nullptr, nullptr);
    OutputDebugStringW(u"not seen\n");
    EXPECT_EQ(seen, u"Send CLI_IDENT\nПривет\n");
}

TEST(Trace, AHookThatTracesItselfDoesNotHang) {
    std::u16string seen;
    SetTraceHook(
        [](LPCWSTR text, void* context) {
            *static_cast<std::u16string*>(context) += text;
            OutputDebugStringW(u"from the hook\n");  // goes to the output, not to the hook again
        },
        &seen);
    OutputDebugStringW(u"line\n");
    SetTraceHook(nullptr, nullptr);
    EXPECT_EQ(seen, u"line\n");
}

TEST(Trace, FileNamedByTheSettingReceivesUtf8Lines) {
    TempFolder folder;
    std::string file = folder.Path() + "/trace.log";
    setenv("ZAVO_TRACE", file.c_str(), 1);
    OutputDebugStringW(u"first\n");
    OutputDebugStringW(u"второй\n");
    unsetenv("ZAVO_TRACE");
    // This line is written after the variable is removed, so it must not reach the file.
    OutputDebugStringW(u"silent\n");
    EXPECT_EQ(folder.ReadFile("trace.log"), "first\n\xD0\xB2\xD1\x82\xD0\xBE\xD1\x80\xD0\xBE\xD0\xB9\n");
}

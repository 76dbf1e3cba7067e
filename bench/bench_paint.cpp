// A full repaint of the 240x320 screen: a window of 17 rows, each with a
// 16x16 icon and a line of text, painted through a memory bitmap and
// copied to the window, then composed into the screen. Goal: well under
// 2 ms per repaint. And a keystroke in a long multi-line edit control.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/Win32.h"
#include "platform/ui/Device.h"

namespace {

// Shared by both paint procedures; FullRepaint creates them and the list benchmark reuses them
// when they already exist.
HIMAGELIST g_icons;
HFONT g_font;

// Draws every row into a memory bitmap and copies it to the window in one BitBlt.
LRESULT CALLBACK ListProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_PAINT) return DefWindowProcW(window, message, wParam, lParam);
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    RECT client;
    GetClientRect(window, &client);
    HDC memory = CreateCompatibleDC(dc);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, client.right, client.bottom);
    HGDIOBJ oldBitmap = SelectObject(memory, bitmap);
    HBRUSH background = CreateSolidBrush(RGB(224, 224, 255));
    FillRect(memory, &client, background);
    DeleteObject(background);
    HGDIOBJ oldFont = SelectObject(memory, g_font);
    SetBkMode(memory, TRANSPARENT);
    static const char16_t* names[] = {u"Alice", u"Борис Петров", u"Carol (away)", u"Dmitri", u"Eve from work"};
    // Rows are 18 pixels tall and drawn until the client bottom, so the last one may be cut off.
    for (int row = 0; row * 18 < client.bottom; ++row) {
        ImageList_Draw(g_icons, row % 2, memory, 2, row * 18 + 1, ILD_TRANSPARENT);
        RECT text{22, row * 18, client.right, row * 18 + 18};
        DrawTextW(memory, names[row % 5], -1, &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
    }
    BitBlt(dc, 0, 0, client.right, client.bottom, memory, 0, 0, SRCCOPY);
    // The old font and bitmap are selected back before the bitmap and DC are deleted.
    SelectObject(memory, oldFont);
    SelectObject(memory, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(memory);
    EndPaint(window, &paint);
    return 0;
}

void FullRepaint(benchmark::State& state) {
    setenv("ZAVO_BACKEND", "headless", 1);
    WNDCLASSW info{};
    info.lpfnWndProc = ListProcedure;
    info.lpszClassName = u"BenchList";
    RegisterClassW(&info);
    g_icons = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 2, 0);
    std::vector<DWORD> pixels(16 * 16);
    // Pixel i is opaque 0xFF2080E0 when (row + column) % 3 is not zero and fully transparent
    // otherwise, giving a diagonal pattern.
    for (int i = 0; i < 256; ++i) pixels[size_t(i)] = ((i / 16 + i % 16) % 3) ? 0xFF2080E0u : 0;
    ImageList_AddIcon(g_icons, CreateIconFromPixels(16, 16, pixels.data()));
    // Flipping 0x00FF0000 changes one colour byte of every pixel, making the second icon differ;
    // zero pixels become 0x00FF0000 and keep a zero top byte.
    for (auto& p : pixels) p ^= 0x00FF0000u;
    ImageList_AddIcon(g_icons, CreateIconFromPixels(16, 16, pixels.data()));
    g_font = CreateFontW(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, u"Tahoma");
    HWND window = CreateWindowExW(0, u"BenchList", u"Zavo", WS_VISIBLE, 0, 0, 240, 320, nullptr, nullptr, nullptr,
                                  nullptr);
    // Lets creation and first paint finish before timing starts.
    DeviceRunUntilIdle();
    for (auto _ : state) {
        InvalidateRect(window, nullptr, FALSE);
        UpdateWindow(window);
        // Reads a pixel from the composed screen so the repaint cannot be skipped.
        benchmark::DoNotOptimize(DeviceGetPixel(120, 160));
    }
    DestroyWindow(window);
}

// Typing one character at the end of a 4,000-character multi-line edit
// control, up to the screen showing it. Goal: under 1 ms per keystroke
// (only the changed lines are repainted).
void TypeIntoLongEdit(benchmark::State& state) {
    setenv("ZAVO_BACKEND", "headless", 1);
    std::u16string text;
    static const char16_t* words[] = {u"hello ", u"привет ", u"message ", u"contact ", u"online ", u"smile "};
    // Appends words until at least 4,000 characters, then cuts to exactly 4,000.
    for (int i = 0; text.size() < 4000; ++i) text += words[i % 6];
    text.resize(4000);
    HWND edit = CreateWindowExW(0, u"EDIT", text.c_str(),
                                WS_VISIBLE | WS_BORDER | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL, 0, 26, 240, 200,
                                nullptr, nullptr, nullptr, nullptr);
    SetFocus(edit);
    // Puts the caret at the end, where each keystroke goes.
    SendMessageW(edit, EM_SETSEL, 4000, 4000);
    DeviceRunUntilIdle();
    for (auto _ : state) {
        SendMessageW(edit, WM_CHAR, u'x', 1);
        UpdateWindow(edit);
        benchmark::DoNotOptimize(DeviceGetPixel(120, 160));
        state.PauseTiming();
        // Backspace is sent and painted while timing is paused, so every timed keystroke starts
        // from the same text.
        SendMessageW(edit, WM_CHAR, 8, 1);  // back to 4,000 characters
        UpdateWindow(edit);
        state.ResumeTiming();
    }
    DestroyWindow(edit);
}

}  // namespace

// A 10,000-row owner-drawn list view filling the screen, scrolled a page
// at a time: each step repaints the rows the page brings (the parent draws
// each row with a fill, an icon and a line of text) and composes the
// screen. Goal: well under 2 ms per page.
LRESULT CALLBACK RowHostProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_MEASUREITEM) {
        // Fixes every row at 18 pixels.
        reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->itemHeight = 18;
        return TRUE;
    }
    if (message != WM_DRAWITEM) return DefWindowProcW(window, message, wParam, lParam);
    static const char16_t* names[] = {u"Alice", u"Борис Петров", u"Carol (away)", u"Dmitri", u"Eve from work"};
    auto* draw = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
    // Selected rows get a darker green fill than the rest.
    HBRUSH fill = CreateSolidBrush((draw->itemState & ODS_SELECTED) ? RGB(0xC4, 0xFF, 0xC4) : RGB(0xE0, 0xFF, 0xE0));
    FillRect(draw->hDC, &draw->rcItem, fill);
    DeleteObject(fill);
    ImageList_Draw(g_icons, int(draw->itemID % 2), draw->hDC, draw->rcItem.left + 2, draw->rcItem.top + 1, ILD_TRANSPARENT);
    HGDIOBJ oldFont = SelectObject(draw->hDC, g_font);
    SetBkMode(draw->hDC, TRANSPARENT);
    RECT text{draw->rcItem.left + 20, draw->rcItem.top, draw->rcItem.right, draw->rcItem.bottom};
    DrawTextW(draw->hDC, names[draw->itemID % 5], -1, &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
    SelectObject(draw->hDC, oldFont);
    return TRUE;
}

void OwnerDrawnListPageScroll(benchmark::State& state) {
    setenv("ZAVO_BACKEND", "headless", 1);
    WNDCLASSW info{};
    info.lpfnWndProc = RowHostProcedure;
    info.lpszClassName = u"BenchRowHost";
    RegisterClassW(&info);
    // Icons and font are created here only when an earlier benchmark has not made them.
    if (!g_icons) {
        g_icons = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 2, 0);
        std::vector<DWORD> pixels(16 * 16, 0xFF2080E0u);
        ImageList_AddIcon(g_icons, CreateIconFromPixels(16, 16, pixels.data()));
        ImageList_AddIcon(g_icons, CreateIconFromPixels(16, 16, pixels.data()));
    }
    if (!g_font) g_font = CreateFontW(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, u"Tahoma");
    HWND host = CreateWindowExW(0, u"BenchRowHost", u"Zavo", WS_VISIBLE, 0, 0, 240, 320, nullptr, nullptr, nullptr,
                                nullptr);
    HWND list = CreateWindowExW(0, WC_LISTVIEWW, u"", WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL |
                                LVS_OWNERDRAWFIXED | LVS_NOCOLUMNHEADER | LVS_SHOWSELALWAYS,
                                0, 0, 240, 320, host, reinterpret_cast<HMENU>(1001), nullptr, nullptr);
    LVCOLUMNW column{LVCF_WIDTH, 0, 240, nullptr, 0, 0, 0, 0};
    SendMessageW(list, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));
    // Redraw is off while the 10,000 rows are inserted, so insertion paints nothing.
    SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    for (int i = 0; i < 10000; ++i) {
        LVITEMW item{};
        item.mask = LVIF_PARAM;
        item.iItem = i;
        item.lParam = i;
        SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    }
    SendMessageW(list, WM_SETREDRAW, TRUE, 0);
    DeviceRunUntilIdle();
    for (auto _ : state) {
        // Once the last page is reached it jumps back to the top, so every step scrolls a full
        // page.
        if (SendMessageW(list, LVM_GETTOPINDEX, 0, 0) + SendMessageW(list, LVM_GETCOUNTPERPAGE, 0, 0) >= 10000)
            SendMessageW(list, WM_VSCROLL, SB_TOP, 0);
        else
            SendMessageW(list, WM_VSCROLL, SB_PAGEDOWN, 0);
        UpdateWindow(list);
        benchmark::DoNotOptimize(DeviceGetPixel(120, 160));
    }
    DestroyWindow(host);
}

// Registration order is run order: full repaint, page scroll, then the edit control.
BENCHMARK(FullRepaint)->Unit(benchmark::kMillisecond);
BENCHMARK(OwnerDrawnListPageScroll)->Unit(benchmark::kMillisecond);
BENCHMARK(TypeIntoLongEdit)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();

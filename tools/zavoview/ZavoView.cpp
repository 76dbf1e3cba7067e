// Renders a dialog template of any module, or a sample screen, to a PNG
// file, so that screens can be looked at without running the program.
//
//   zavoview --out FILE.png --sample
//   zavoview --out FILE.png --module PATH --dialog ID
//   zavoview --out FILE.png --sample --from-backend   (what SDL2 shows)
//   zavoview --compare A.png B.png                   (exit 0 when equal)
//   zavoview --out FILE.png --screen NAME            (one of the program's screens)
//   zavoview --screens FOLDER                        (all of them, as FOLDER/NAME.png)
//
// The program's screens (program_contactlist, program_chat, program_fonts)
// are drawn by the program itself, signed in to a loopback server; the
// program's reference pictures are made with
//   build/bin/zavoview --screens tests/app/golden
//
// The platform's controls draw themselves; a control whose class is not
// registered yet is drawn as a labelled frame.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/Win32.h"
#include "platform/ui/Device.h"
#include "tools/zavoview/ProgramScreens.h"

namespace {

LRESULT CALLBACK Placeholder(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_PAINT) return DefWindowProcW(window, message, wParam, lParam);
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    RECT client;
    GetClientRect(window, &client);
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
    HGDIOBJ oldBrush = SelectObject(dc, GetSysColorBrush(COLOR_BTNFACE));
    Rectangle(dc, 0, 0, client.right, client.bottom);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    WCHAR text[128], name[64];
    GetWindowTextW(window, text, 128);
    GetClassNameW(window, name, 64);
    std::u16string label = std::u16string(text) + (text[0] ? u" " : u"") + u"[" + name + u"]";
    HGDIOBJ oldFont = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(window, WM_GETFONT, 0, 0)));
    SetBkMode(dc, TRANSPARENT);
    RECT inner{2, 0, client.right - 2, client.bottom};
    DrawTextW(dc, label.c_str(), -1, &inner, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
    SelectObject(dc, oldFont);
    EndPaint(window, &paint);
    return 0;
}

void RegisterPlaceholders(const ZavoDialogResource& dialog) {
    for (UINT i = 0; i < dialog.controlCount; ++i) {
        WNDCLASSW info{};
        if (GetClassInfoW(nullptr, dialog.controls[i].className, &info)) continue;
        info.lpfnWndProc = Placeholder;
        info.lpszClassName = dialog.controls[i].className;
        RegisterClassW(&info);
    }
}

INT_PTR CALLBACK QuietDialog(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

// The sample: a list-like window with text rows and 16x16 pictures, a
// notification icon and the ok button, the way the program's screens look.
LRESULT CALLBACK SampleProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_PAINT) return DefWindowProcW(window, message, wParam, lParam);
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    RECT client;
    GetClientRect(window, &client);
    HBRUSH background = CreateSolidBrush(RGB(224, 224, 255));
    FillRect(dc, &client, background);
    DeleteObject(background);
    HFONT font = CreateFontW(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, u"Tahoma");
    HGDIOBJ old = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    std::vector<DWORD> disc(16 * 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            disc[size_t(y) * 16 + x] = (x - 7.5) * (x - 7.5) + (y - 7.5) * (y - 7.5) <= 36 ? 0xFF20A020u : 0;
    HICON icon = CreateIconFromPixels(16, 16, disc.data());
    const char16_t* names[] = {u"Alice", u"Борис", u"Carol (away)", u"Dmitri", u"Eve"};
    for (int row = 0; row < 5; ++row) {
        RECT line{0, row * 18, client.right, row * 18 + 18};
        if (row == 1) FillRect(dc, &line, GetSysColorBrush(COLOR_HIGHLIGHT));
        SetTextColor(dc, row == 1 ? RGB(255, 255, 255) : RGB(0, 0, 0));
        DrawIconEx(dc, 2, line.top + 1, icon, 16, 16, 0, nullptr, DI_NORMAL);
        RECT text{22, line.top, line.right, line.bottom};
        DrawTextW(dc, names[row], -1, &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    }
    DestroyIcon(icon);
    SelectObject(dc, old);
    DeleteObject(font);
    EndPaint(window, &paint);
    return 0;
}

HWND ShowSample() {
    WNDCLASSW info{};
    info.lpfnWndProc = SampleProcedure;
    info.lpszClassName = u"ZavoViewSample";
    RegisterClassW(&info);
    HWND window = CreateWindowExW(0, u"ZavoViewSample", u"Zavo", WS_VISIBLE | WS_VSCROLL, CW_USEDEFAULT, 0,
                                  CW_USEDEFAULT, 0, nullptr, nullptr, nullptr, nullptr);
    SCROLLINFO scroll{sizeof scroll, SIF_ALL, 0, 300, 100, 40, 0};
    SetScrollInfo(window, SB_VERT, &scroll, TRUE);
    SHDoneButton(window, SHDB_SHOW);
    std::vector<DWORD> dot(16 * 16, 0xFFFFD000u);
    NOTIFYICONDATAW icon{sizeof icon, window, 100, NIF_ICON, 0, CreateIconFromPixels(16, 16, dot.data()), {}};
    Shell_NotifyIconW(NIM_ADD, &icon);
    return window;
}

int Compare(const char* first, const char* second) {
    std::vector<DWORD> a, b;
    int wa = 0, ha = 0, wb = 0, hb = 0;
    if (!DeviceLoadPng(first, a, wa, ha) || !DeviceLoadPng(second, b, wb, hb)) {
        std::fprintf(stderr, "zavoview: cannot read the pictures\n");
        return 2;
    }
    if (wa != wb || ha != hb) {
        std::fprintf(stderr, "zavoview: sizes differ: %dx%d and %dx%d\n", wa, ha, wb, hb);
        return 1;
    }
    size_t differing = 0;
    for (size_t i = 0; i < a.size(); ++i) differing += (a[i] & 0xFFFFFFu) != (b[i] & 0xFFFFFFu);
    if (differing) std::fprintf(stderr, "zavoview: %zu pixels differ\n", differing);
    return differing ? 1 : 0;
}

// The folder holding this executable: the program folder it was built into.
std::string OwnFolder() {
    std::error_code error;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string(".") : self.parent_path().string();
}

bool WriteScreen(const zavo::screens::Named& screen, const std::string& out) {
    zavo::screens::Picture picture;
    std::string error;
    if (!zavo::screens::Render(screen.screen, OwnFolder(), picture, error)) {
        std::fprintf(stderr, "zavoview: %s: %s\n", screen.name, error.c_str());
        return false;
    }
    if (!DeviceSavePng(out.c_str(), picture.pixels, picture.width, picture.height)) {
        std::fprintf(stderr, "zavoview: cannot write %s\n", out.c_str());
        return false;
    }
    return true;
}

// Before the device's first use: the program's screens never open a
// desktop window.
int ProgramScreens(const char* name, const char* out, const char* folder) {
    setenv("ZAVO_BACKEND", "headless", 1);
    // Nothing on these screens shows a clock, but the program's times are
    // local times: the same everywhere.
    setenv("TZ", "UTC", 1);
    bool all = true, found = false;
    for (const zavo::screens::Named& screen : zavo::screens::AllScreens()) {
        if (name && std::strcmp(name, screen.name) != 0) continue;
        found = true;
        all = WriteScreen(screen, folder ? std::string(folder) + "/" + screen.name + ".png" : std::string(out)) && all;
    }
    if (!found) {
        std::fprintf(stderr, "zavoview: no screen %s; there are:", name);
        for (const zavo::screens::Named& screen : zavo::screens::AllScreens()) std::fprintf(stderr, " %s", screen.name);
        std::fprintf(stderr, "\n");
        return 2;
    }
    return all ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const char *out = nullptr, *module = nullptr, *screen = nullptr, *screens = nullptr;
    int dialog = -1;
    bool sample = false, fromBackend = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--compare" && i + 2 < argc) return Compare(argv[i + 1], argv[i + 2]);
        if (arg == "--out" && i + 1 < argc) out = argv[++i];
        else if (arg == "--module" && i + 1 < argc) module = argv[++i];
        else if (arg == "--dialog" && i + 1 < argc) dialog = std::atoi(argv[++i]);
        else if (arg == "--screen" && i + 1 < argc) screen = argv[++i];
        else if (arg == "--screens" && i + 1 < argc) screens = argv[++i];
        else if (arg == "--sample") sample = true;
        else if (arg == "--from-backend") fromBackend = true;
        else {
            std::fprintf(stderr, "usage: zavoview --out FILE.png (--sample | --module PATH --dialog ID) [--from-backend]\n"
                                 "       zavoview --out FILE.png --screen NAME\n"
                                 "       zavoview --screens FOLDER\n"
                                 "       zavoview --compare A.png B.png\n");
            return 2;
        }
    }
    if (screens) return ProgramScreens(nullptr, nullptr, screens);
    if (screen && out) return ProgramScreens(screen, out, nullptr);
    if (!out || (!sample && (!module || dialog < 0))) {
        std::fprintf(stderr, "zavoview: give --out and either --sample or --module with --dialog\n");
        return 2;
    }
    if (sample) {
        ShowSample();
    } else {
        // A relative path means the current folder here; the platform's
        // LoadLibraryW would look for it beside the program instead.
        std::string absolute = std::filesystem::absolute(module).string();
        std::u16string path(absolute.begin(), absolute.end());
        HMODULE library = LoadLibraryW(path.c_str());
        const ZavoDialogResource* resource = library ? FindDialogResource(library, UINT(dialog)) : nullptr;
        if (!resource) {
            std::fprintf(stderr, "zavoview: %s has no dialog %d\n", module, dialog);
            return 1;
        }
        RegisterPlaceholders(*resource);
        HWND window = CreateDialogParamW(library, MAKEINTRESOURCEW(dialog), nullptr, QuietDialog, 0);
        if (!window) return 1;
        ShowWindow(window, SW_SHOW);
    }
    DeviceRunUntilIdle();
    if (!DeviceSaveScreen(out, fromBackend ? TRUE : FALSE)) {
        std::fprintf(stderr, "zavoview: cannot write %s\n", out);
        return 1;
    }
    return 0;
}

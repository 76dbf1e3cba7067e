// Inside the platform layer: the state of the window system. One lock
// guards the window table, the classes, the z-order and the focus,
// activation and capture; it is never held while a window procedure runs.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/ui/Windows.h"
#include "platform/ui/gdi/Surface.h"

namespace platform::ui {

struct ThreadQueue;

struct WindowClass {
    std::u16string name;  // as registered
    WNDCLASSW info{};
};

struct ScrollBar {
    int minimum = 0;
    int maximum = 0;
    UINT page = 0;
    int position = 0;
    int track = 0;
};

struct Window {
    HWND handle = nullptr;
    std::shared_ptr<WindowClass> windowClass;
    WNDPROC procedure = nullptr;
    DLGPROC dialogProcedure = nullptr;  // dialogs only
    DWORD style = 0;
    DWORD exStyle = 0;
    UINT_PTR id = 0;
    std::u16string text;
    LONG_PTR userData = 0;
    std::vector<uint8_t> extra;  // cbWndExtra bytes
    HWND parent = nullptr;
    HWND owner = nullptr;
    std::vector<HWND> children;  // bottom of the z-order first
    RECT rect{};                 // parent's client coordinates; screen ones for top-level windows
    std::shared_ptr<ThreadQueue> queue;
    RECT update{};  // client coordinates
    bool erase = false;
    bool destroying = false;
    bool doneButton = false;
    ScrollBar vertical;
    std::shared_ptr<Surface> surface;  // top-level windows only
    HFONT font = nullptr;              // WM_SETFONT of dialogs and controls
};

struct WindowManager {
    std::mutex lock;
    std::unordered_map<uintptr_t, std::shared_ptr<Window>> windows;
    uintptr_t next = 0x20000;
    std::vector<std::shared_ptr<WindowClass>> classes;
    std::vector<HWND> topLevels;  // bottom of the z-order first
    HWND focus = nullptr;
    HWND active = nullptr;
    HWND capture = nullptr;
    // Guards the pixels of every window surface against the composer.
    std::mutex surfaceLock;
};

WindowManager& Wm();

// Registers the system's window classes (the controls) the first time a
// window is made or a class looked up. Never call with the lock held.
void StartWindowSystem();

// Look-ups with the manager's lock held by the caller.
Window* Locked(HWND handle);
// Look-up that takes the lock itself; null (ERROR_INVALID_WINDOW_HANDLE
// set) for an unknown handle.
std::shared_ptr<Window> FindWindowObject(HWND handle);

constexpr DWORD ERROR_INVALID_WINDOW_HANDLE = 1400;
constexpr DWORD ERROR_CLASS_ALREADY_EXISTS = 1410;
constexpr DWORD ERROR_CLASS_DOES_NOT_EXIST = 1411;
constexpr DWORD ERROR_WINDOW_OF_OTHER_THREAD = 1408;

// Geometry, with the lock held.
int BorderWidth(const Window& window);
int ScrollBarWidth(const Window& window);
RECT ClientRectOf(const Window& window);  // client coordinates
// The top-level window that holds `window`, and where the window's client
// origin lies on that top-level window's surface.
Window* TopLevelOf(Window* window);
POINT ClientOriginOnSurface(Window* window);
// The part of the window's client area that is visible through its
// ancestors, in surface coordinates; empty when it or an ancestor is
// hidden.
RECT VisibleClientOnSurface(Window* window);
POINT ScreenOriginOfClient(Window* window);
bool IsShown(Window* window);  // it and every ancestor visible

// The thumb of the window's vertical scroll bar: its top and length in
// pixels from the top of the bar's track (below the up arrow), and the
// track's length. False when the bar shows no thumb (nothing to scroll).
struct ScrollThumb {
    int top = 0;
    int length = 0;
    int track = 0;
};
bool ScrollThumbOf(const Window& window, ScrollThumb& thumb);
// The scroll position a thumb whose top lies at `top` stands for.
int ScrollPositionAt(const Window& window, const ScrollThumb& thumb, int top);

// Calls the window procedure on this thread (no lock held).
LRESULT CallProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Marks the screen as changed since it was last shown.
void ScreenChanged();

// Dialogs: the procedure used for windows created from templates.
LRESULT DialogWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Whether the window is a dialog made from a template.
bool IsTemplateDialog(HWND window);

}  // namespace platform::ui

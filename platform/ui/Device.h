// The device behind the window system: which backend shows the screen,
// and the interface through which tests (and tools) drive it like a user —
// taps, keys, the passing of time — and look at what it shows.
//
// The backend is chosen at first use: ZAVO_BACKEND=headless or sdl when
// set; otherwise sdl when a display is available (DISPLAY or
// WAYLAND_DISPLAY), headless when not. The tests always run headless.
// ZAVO_SCREEN=vga gives a 480x640 screen at 192 dpi instead of 240x320 at
// 96 dpi; ZAVO_SCALE=N shows the SDL window N times larger.
//
// In headless mode time stands still until the device is told that it
// passes (DeviceAdvanceTime), so timers fire at exactly the same points in
// every run.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/ui/UiTypes.h"

enum class DeviceBackend { Headless, Sdl };
DeviceBackend GetDeviceBackend();

// Input, in screen coordinates. The events are queued in order and reach
// the windows when a thread takes its messages (GetMessageW, PeekMessageW,
// DeviceRunUntilIdle).
void DeviceStylusDown(int x, int y);
void DeviceStylusMove(int x, int y);
void DeviceStylusUp(int x, int y);
void DeviceTap(int x, int y);         // down and up at once
void DeviceTapAndHold(int x, int y);  // down, held past the gesture time, up
void DeviceKeyDown(UINT virtualKey);
void DeviceKeyUp(UINT virtualKey);
void DeviceKey(UINT virtualKey);  // down and up
void DeviceType(LPCWSTR text);    // WM_CHAR for each character
// Headless: `milliseconds` of device time pass once the input before it
// has been taken; timers due meanwhile fire in order.
void DeviceAdvanceTime(DWORD milliseconds);
// Device time in milliseconds (headless: starts at 0).
DWORD DeviceTime();

// Handles the calling thread's messages, the queued input and the queued
// passing of time until nothing is left; returns how many messages it
// dispatched.
int DeviceRunUntilIdle();
// Keeps handling the calling thread's messages (so windows of this thread
// answer what other threads send them) until `condition` holds or
// `milliseconds` have passed; returns the condition's last value.
bool DeviceWaitUntil(const std::function<bool()>& condition, DWORD milliseconds);

// The screen as composed now: the windows, the navigation bar, the menu
// bar frame and the wait cursor.
SIZE DeviceScreenSize();
int DeviceDpi();
COLORREF DeviceGetPixel(int x, int y);
// Writes the composed screen (or, with `fromBackend`, what the backend
// shows, read back from it) to a PNG file at the host path `path`.
BOOL DeviceSaveScreen(const char* path, BOOL fromBackend);
// Reads a PNG file into 0xAARRGGBB pixels, rows top-down.
BOOL DeviceLoadPng(const char* path, std::vector<DWORD>& pixels, int& width, int& height);
BOOL DeviceSavePng(const char* path, const std::vector<DWORD>& pixels, int width, int height);

// Message boxes in headless mode: a box takes the oldest queued answer
// once it has been drawn; without one it waits (for an answer queued by
// another thread, or a tap or key) at most a minute, then takes its
// default button. Every box shown is recorded.
void DeviceQueueMessageBoxAnswer(int answer);
struct DeviceMessageBox {
    HWND owner;
    std::u16string caption;
    std::u16string text;
    UINT type;
    int answer;
};
std::vector<DeviceMessageBox> DeviceShownMessageBoxes();

// Called on the modal loop's thread each time a modal loop (a dialog or a
// message box) has nothing left to do: tests act there as the user would.
typedef void (*DeviceModalIdleHook)(HWND modalWindow, void* context);
void DeviceSetModalIdleHook(DeviceModalIdleHook hook, void* context);

// Forgets queued input, queued answers, recorded boxes and the hook, and
// sets headless time back to 0 (windows are left alone): a fresh start for
// each test.
void DeviceReset();

// Sounds: every PlaySoundW call, in order, with whether its file loaded
// (a stop request has an empty name). DeviceReset forgets them.
struct DeviceSound {
    std::u16string name;
    DWORD flags;
    bool loaded;
};
std::vector<DeviceSound> DevicePlayedSounds();

// Shell failures for tests of windows that must cope without their soft
// keys: the next SHCreateMenuBar call, on any thread, fails (false: no
// longer). DeviceReset takes it back.
void DeviceFailNextMenuBar(bool fail = true);

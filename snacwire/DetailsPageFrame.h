// What every details and search page does on opening: fill the screen,
// put up its soft keys with their captions in the user's language, and
// take the back key for itself (it arrives as WM_HOTKEY).
#pragma once

#include "core/CString.h"
#include "platform/Win32.h"

// The engine library's module (its dialogs, bars and strings).
HINSTANCE DetailsModule();

// Full screen, the given bar with `leftText`/`rightText` (language
// strings; 0 keeps the resource's caption) on its two keys.
HWND InitDetailsPage(HWND dialog, int bar, int leftCommand, int leftText, int rightCommand, int rightText);

// Whether a WM_HOTKEY is the back key going down. Pages act on the press,
// as the list menus do: the release reaches whatever window is active then
// (the page below), which must not take it for a second back.
bool IsBackKeyDown(LPARAM lParam);

// A module string of the engine library (tab names).
CString ModuleString(int id);

// The frame the engine's settings and X-status dialogs share: full screen
// with the done button and the input panel down, a soft-key bar from the
// engine's resources with its keys labelled in the user's language, and
// the back key taken by the dialog when it asks for it.
#pragma once

#include <initializer_list>
#include <utility>

#include "core/CString.h"
#include "platform/Win32.h"

// The engine library's module, whose resources hold the dialogs.
HINSTANCE SnacwireModule();

struct SoftKeyLabel {
    int command;
    int text;  // language string
};

// Sets up `dialog`; returns its bar, or null when the bar could not be
// made (the dialog still works through the done button).
HWND SetUpSettingsDialog(HWND dialog, UINT barId, std::initializer_list<SoftKeyLabel> keys, bool takeBackKey);
// Sets a control's (or, for id 0, the dialog's) text from a language string
// (defined with the list-editing dialogs' helpers).
void SetLanguageText(HWND dialog, int id, int text);
// The text of control `id`, at most `limit` characters.
CString DialogItemText(HWND dialog, int id, int limit);
// Whether a WM_HOTKEY is the back key going down.
bool IsBackKeyDown(WPARAM wParam, LPARAM lParam);

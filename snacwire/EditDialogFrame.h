// What the engine's list-editing dialogs share: full screen with the input
// panel down, a soft-key bar whose keys carry the language's texts, the
// back key handed to the dialog, and reading what was typed.
#pragma once

#include <functional>

#include "core/CString.h"
#include "platform/ShellApi.h"

// The engine library's own resources (its dialogs, bars and icons).
HINSTANCE EngineResources();

struct EditDialogKeys {
    UINT bar;           // menu-bar resource
    UINT leftCommand;
    int leftText;       // language strings; the resource's caption stays
    UINT rightCommand;  // when the language lacks one
    int rightText;
};

// Sets `dialog` up while it handles WM_INITDIALOG: full screen (with the
// navigation bar's done button when `doneButton`), input panel down, the
// title from language string `title`, the soft keys, and the back key
// passed to the dialog as WM_HOTKEY. Returns the bar (null when the
// resource is missing).
HWND SetUpEditDialog(HWND dialog, int title, const EditDialogKeys& keys, bool doneButton = false);
// Whether a dialog message is the back key going down.
bool IsBackKeyDown(UINT message, LPARAM lParam);
// What a message of a dialog with OK and Back soft keys (bar 103) asks:
// the left key or Enter accepts; the right key, Escape or the back key
// goes back.
enum class OkBack { None, Accept, Back };
OkBack OkBackAction(UINT message, WPARAM wParam, LPARAM lParam);
// Handles WM_COMMAND or WM_HOTKEY of such a dialog: OK ends it with 1 when
// `accept` agrees, Back ends it with 2. Returns what the dialog procedure
// returns for the message.
INT_PTR EndOnOkBack(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, const std::function<bool()>& accept);
// Puts language string `text` into a control (control 0: the dialog's
// title), unless the language lacks it.
void SetLanguageText(HWND dialog, int control, int text);
// The text of a control, at most `most` characters.
CString DialogText(HWND dialog, int control, int most);
// A language string, or `fallback` when the language lacks it.
CString LanguageText(int id, const char16_t* fallback);

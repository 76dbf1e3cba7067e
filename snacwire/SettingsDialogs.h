// The three settings dialogs: the account, the privacy options and the
// connection. Each edits a copy of the engine's settings; only an accepted
// dialog's members are stored back (under the engine's lock).
#pragma once

#include "platform/Win32.h"
#include "snacwire/CICQSettings.h"

class CSnacwire;

enum class SettingsDialog { Account = 5, Options = 110, Connection = 112 };

// Runs `which` modally over `parent` with `settings`; 1 when the user
// accepted (the copy holds the edits), 2 when not.
INT_PTR RunSettingsDialog(SettingsDialog which, HWND parent, CICQSettings& settings);
// Runs `which` on a copy of the engine's settings and stores the edited
// members when accepted (the options are then sent); the dialog's result.
INT_PTR EditEngineSettings(CSnacwire& engine, SettingsDialog which, HWND parent);

// A port as typed: 1..65535, else 0.
int ParsePort(const CString& text);

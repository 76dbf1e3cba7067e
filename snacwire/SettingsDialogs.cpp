/*
 * Runs the account, options and connection dialogs on a copy of the engine's settings.
 * RunSettingsDialog passes a DialogState through the dialog's creation parameter, and SettingsProc
 * stores that pointer in the window's user data, sets up the shared frame and fills the controls
 * from the copy. Accepting reads the controls back into the copy, and the connection dialog may
 * refuse and stay open; Finish then removes the bar and ends the dialog. EditEngineSettings copies
 * the engine's settings first and hands back to the engine only what an accepted dialog edited.
 */
#include "snacwire/SettingsDialogs.h"

#include "controls/CMenuStack.h"
#include "core/CLocalizationManager.h"
#include "snacwire/CSnacwire.h"
#include "snacwire/SettingsDialogFrame.h"

namespace {

// Applied both as each edit control's limit and as the read size, so the stored text never exceeds
// what the field allowed.
constexpr int kTextLimit = 255;

// Controls of the three templates.
constexpr int kUinLabel = 1001, kUinEdit = 1002, kPasswordLabel = 1003, kPasswordEdit = 1004;
constexpr int kAuthorizationBox = 1008, kWebAwareBox = 1009;
constexpr int kServerLabel = 1011, kServerEdit = 1012, kPortLabel = 1013, kPortEdit = 1014;
constexpr int kProxyTypeLabel = 1015, kProxyHostLabel = 1016, kProxyHostEdit = 1017;
constexpr int kProxyPortLabel = 1018, kProxyPortEdit = 1019, kProxyTypeCombo = 1095;
// Soft-key bar command ids; IDOK and IDCANCEL take the same accept and decline paths.
constexpr int kAccept = 40004, kDecline = 40005;

// The proxy kinds in the order the combo box lists them.
struct ProxyKind {
    const char16_t* name;
    int type;
};
// The array index is the combo-box index, and index 0 is the no-proxy kind, which is why any
// selection above 0 enables the proxy fields.
constexpr ProxyKind kProxyKinds[] = {
    {u"None", kProxyNone}, {u"HTTPS", kProxyHttp}, {u"SOCKS4", kProxySocks4}, {u"SOCKS5", kProxySocks5}};

// Lives on RunSettingsDialog's stack for the whole modal run. `which` also names the dialog's
// template resource, `bar` stays null when no bar could be made, and `onMenuStack` records a Push
// so Finish pops only what was pushed.
struct DialogState {
    SettingsDialog which;
    CICQSettings* settings;
    HWND bar = nullptr;
    bool onMenuStack = false;
};

DialogState* State(HWND dialog) { return reinterpret_cast<DialogState*>(GetWindowLongPtrW(dialog, DWL_USER)); }

// Negative values are shown as 0. Digits come out least significant first and are reversed: 8080
// is collected as 0, 8, 0, 8 and becomes "8080"; twelve slots fit the ten digits of an unsigned
// int plus the terminator.
CString Number(int value) {
    WCHAR digits[12];
    int length = 0;
    unsigned int rest = static_cast<unsigned int>(value < 0 ? 0 : value);
    do {
        digits[length++] = static_cast<WCHAR>(u'0' + rest % 10);
        rest /= 10;
    } while (rest);
    WCHAR text[12];
    for (int i = 0; i < length; ++i) text[i] = digits[length - 1 - i];
    text[length] = 0;
    return CString(text);
}

void LimitText(HWND dialog, int id) { SendDlgItemMessageW(dialog, id, EM_LIMITTEXT, kTextLimit, 0); }

void EnableProxyFields(HWND dialog, bool enable) {
    for (int id : {kProxyHostLabel, kProxyHostEdit, kProxyPortLabel, kProxyPortEdit})
        EnableWindow(GetDlgItem(dialog, id), enable ? TRUE : FALSE);
}

// Fills the controls from the copy. Done whatever became of the soft-key
// bar: an accepted dialog with empty fields would wipe the account.
void Fill(HWND dialog, const DialogState& state) {
    const CICQSettings& s = *state.settings;
    switch (state.which) {
    case SettingsDialog::Account:
        SetLanguageText(dialog, 0, IDS_ACCOUNT_TITLE);
        SetLanguageText(dialog, kUinLabel, IDS_ACCOUNT_UIN);
        SetLanguageText(dialog, kPasswordLabel, IDS_ACCOUNT_PASSWORD);
        LimitText(dialog, kUinEdit);
        LimitText(dialog, kPasswordEdit);
        SetDlgItemTextW(dialog, kUinEdit, s.uin);
        SetDlgItemTextW(dialog, kPasswordEdit, s.password);
        return;
    case SettingsDialog::Options:
        SetLanguageText(dialog, 0, IDS_OPTIONS_TITLE);
        SetLanguageText(dialog, kAuthorizationBox, IDS_OPTIONS_AUTH_REQUIRED);
        SetLanguageText(dialog, kWebAwareBox, IDS_OPTIONS_WEB_AWARE);
        CheckDlgButton(dialog, kAuthorizationBox, s.authorizationRequired ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(dialog, kWebAwareBox, s.webAware ? BST_CHECKED : BST_UNCHECKED);
        return;
    case SettingsDialog::Connection: {
        SetLanguageText(dialog, 0, IDS_CONNECTION_TITLE);
        SetLanguageText(dialog, kServerLabel, IDS_CONNECTION_SERVER);
        SetLanguageText(dialog, kPortLabel, IDS_CONNECTION_PORT);
        SetLanguageText(dialog, kProxyTypeLabel, IDS_CONNECTION_PROXY_TYPE);
        SetLanguageText(dialog, kProxyHostLabel, IDS_CONNECTION_PROXY_HOST);
        SetLanguageText(dialog, kProxyPortLabel, IDS_CONNECTION_PROXY_PORT);
        for (int id : {kServerEdit, kPortEdit, kProxyHostEdit, kProxyPortEdit}) LimitText(dialog, id);
        SetDlgItemTextW(dialog, kServerEdit, s.serverHost);
        SetDlgItemTextW(dialog, kPortEdit, Number(s.serverPort));
        SetDlgItemTextW(dialog, kProxyHostEdit, s.proxyHost);
        SetDlgItemTextW(dialog, kProxyPortEdit, Number(s.proxyPort));
        // A stored type that matches no entry leaves index 0, so the proxy fields start disabled.
        int selected = 0;
        for (int i = 0; i < 4; ++i) {
            SendDlgItemMessageW(dialog, kProxyTypeCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kProxyKinds[i].name));
            if (kProxyKinds[i].type == s.proxyType) selected = i;
        }
        SendDlgItemMessageW(dialog, kProxyTypeCombo, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
        EnableProxyFields(dialog, selected > 0);
        return;
    }
    }
}

// Shows the message under the connection-check caption, then puts the focus on the field the user
// must correct.
void Refuse(HWND dialog, int field, int text) {
    MessageBoxW(dialog, CLocalizationManager::GetString(text),
                CLocalizationManager::GetString(IDS_CONNECTION_CHECK_CAPTION), MB_OK | MB_ICONEXCLAMATION);
    SetFocus(GetDlgItem(dialog, field));
}

// Reads the controls into the copy; false (the user told, the dialog kept
// open) when the connection fields cannot work.
bool Read(HWND dialog, DialogState& state) {
    CICQSettings& s = *state.settings;
    switch (state.which) {
    case SettingsDialog::Account:
        s.uin = DialogItemText(dialog, kUinEdit, kTextLimit);
        s.password = DialogItemText(dialog, kPasswordEdit, kTextLimit);
        return true;
    case SettingsDialog::Options:
        s.authorizationRequired = IsDlgButtonChecked(dialog, kAuthorizationBox) == BST_CHECKED ? 1 : 0;
        s.webAware = IsDlgButtonChecked(dialog, kWebAwareBox) == BST_CHECKED ? 1 : 0;
        return true;
    case SettingsDialog::Connection: {
        // A port outside 1-65535 would be cut to 16 bits at the next
        // sign-in and reach some other port: refused here instead.
        int port = ParsePort(DialogItemText(dialog, kPortEdit, kTextLimit));
        if (port == 0) {
            Refuse(dialog, kPortEdit, IDS_CONNECTION_BAD_PORT_TEXT);
            return false;
        }
        LRESULT selected = SendDlgItemMessageW(dialog, kProxyTypeCombo, CB_GETCURSEL, 0, 0);
        // With nothing selected the combo returns a negative value, and the stored type is kept.
        int type = selected >= 0 && selected < 4 ? kProxyKinds[selected].type : s.proxyType;
        CString proxyHost = DialogItemText(dialog, kProxyHostEdit, kTextLimit);
        int proxyPort = ParsePort(DialogItemText(dialog, kProxyPortEdit, kTextLimit));
        // Host and port are checked only when a proxy is chosen; with none, an empty host and port
        // 0 are stored as they are.
        if (type != kProxyNone && (proxyHost.GetLength() == 0 || proxyPort == 0)) {
            Refuse(dialog, proxyHost.GetLength() == 0 ? kProxyHostEdit : kProxyPortEdit, IDS_CONNECTION_BAD_PROXY_TEXT);
            return false;
        }
        // Nothing is written to the copy before every check has passed, so a refusal leaves the
        // copy untouched.
        s.serverHost = DialogItemText(dialog, kServerEdit, kTextLimit);
        s.serverPort = port;
        s.proxyType = type;
        s.proxyHost = proxyHost;
        s.proxyPort = proxyPort;
        return true;
    }
    }
    return true;
}

// The bar leaves the menu stack before it is destroyed, and clearing it keeps a second call from
// repeating this; `result` becomes DialogBoxParamW's return value.
void Finish(HWND dialog, INT_PTR result) {
    DialogState* state = State(dialog);
    if (state && state->bar) {
        if (state->onMenuStack) CMenuStack::Pop();
        DestroyWindow(state->bar);
        state->bar = nullptr;
    }
    EndDialog(dialog, result);
}

INT_PTR CALLBACK SettingsProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: {
        auto* state = reinterpret_cast<DialogState*>(lParam);
        SetWindowLongPtrW(dialog, DWL_USER, lParam);
        // The account and connection fields take the back key as erase;
        // the options dialog has nothing to erase and closes on it.
        state->bar = SetUpSettingsDialog(dialog, 103, {{kAccept, IDS_KEY_OK}, {kDecline, IDS_KEY_BACK}}, true);
        // The options dialog closes on the back key itself, so only the other two dialogs go on
        // the menu stack.
        if (state->bar && state->which != SettingsDialog::Options) {
            CMenuStack::Push(state->bar);
            state->onMenuStack = true;
        }
        Fill(dialog, *state);
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK:
        case kAccept:
            // A refused read keeps the dialog open with the user's input as typed.
            if (Read(dialog, *State(dialog))) Finish(dialog, 1);
            return TRUE;
        case IDCANCEL:
        case kDecline:
            Finish(dialog, 2);
            return TRUE;
        case kProxyTypeCombo:
            if (HIWORD(wParam) == CBN_SELCHANGE)
                EnableProxyFields(dialog, SendDlgItemMessageW(dialog, kProxyTypeCombo, CB_GETCURSEL, 0, 0) > 0);
            return TRUE;
        default:
            return FALSE;
        }
    case WM_HOTKEY:
        // Any other hot key goes to the default handling.
        if (HIWORD(lParam) != VK_TBACK) return FALSE;
        if (State(dialog)->which == SettingsDialog::Options) {
            if (IsBackKeyDown(wParam, lParam)) Finish(dialog, 2);
        } else {
            // Passes the back key to the focused control, where it erases.
            SHSendBackToFocusWindow(message, wParam, lParam);
        }
        return TRUE;
    default:
        return FALSE;
    }
}

}  // namespace

// Accepts only decimal digits and returns 0 for empty text, any other character, or a value above
// 65535, checked after each digit so long strings cannot overflow: "8080" gives 8080, "70000"
// fails at its fifth digit, and "0" gives 0, which callers refuse like any bad port.
int ParsePort(const CString& text) {
    const WCHAR* p = text;
    long value = 0;
    if (!*p) return 0;
    for (; *p; ++p) {
        if (*p < u'0' || *p > u'9') return 0;
        value = value * 10 + (*p - u'0');
        if (value > 65535) return 0;
    }
    return static_cast<int>(value);
}

INT_PTR RunSettingsDialog(SettingsDialog which, HWND parent, CICQSettings& settings) {
    DialogState state{which, &settings};
    INT_PTR result = DialogBoxParamW(SnacwireModule(), MAKEINTRESOURCEW(static_cast<int>(which)), parent, SettingsProc,
                                     reinterpret_cast<LPARAM>(&state));
    // Any result but 1, including the failure value when the dialog cannot be created, is reported
    // as 2.
    return result == 1 ? 1 : 2;
}

INT_PTR EditEngineSettings(CSnacwire& engine, SettingsDialog which, HWND parent) {
    // No engine lock while the dialog is up: the session runs on meanwhile.
    CICQSettings copy = engine.CopySettings();
    INT_PTR result = RunSettingsDialog(which, parent, copy);
    if (result != 1) return result;
    // Each dialog passes only its own part to StoreSettings, matching the fields it filled and
    // read.
    switch (which) {
    case SettingsDialog::Account: engine.StoreSettings(CSnacwire::SettingsPart::Account, copy); break;
    case SettingsDialog::Options: engine.StoreSettings(CSnacwire::SettingsPart::Options, copy); break;
    case SettingsDialog::Connection: engine.StoreSettings(CSnacwire::SettingsPart::Connection, copy); break;
    }
    return result;
}

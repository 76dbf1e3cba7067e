// The preference pages: one dialog procedure for every page, which knows
// its page from the dialog's resource number.
#include <set>
#include <string>
#include <vector>

#include "app/CApplication.h"
#include "app/CPreferencesDlg.h"
#include "core/CLocalizationManager.h"

namespace {

// Command numbers of the page's soft-key bar: the bar resource and its OK and Cancel keys, handled
// alongside the standard IDOK and IDCANCEL.
constexpr UINT kPageBar = 103;
constexpr UINT kOk = 40001;
constexpr UINT kCancel = 40005;
// Point sizes offered in the size box, in ascending order; InitFontPage relies on that order when
// it inserts a stored size.
constexpr int kSizes[] = {8, 9, 10, 11, 12, 14, 16, 20, 24, 28, 32};

// State of one open page. ShowPage owns it on its stack, and the dialog reaches it through its
// user data. The bar is released on destroy and the preview font after the dialog ends.
struct Page {
    CApplication* application;
    unsigned id;
    HWND bar = nullptr;
    HFONT preview = nullptr;
    // The stored font's size in points, so the size box can select it even when it is not one of
    // kSizes.
    int storedPoints = 0;
};

// Dialog resource for a page. Both font pages share 111 and are told apart by Page::id; 0 means
// the page has no dialog.
UINT DialogOf(unsigned page) {
    switch (page) {
    case CPreferencesDlg::kSmilies: return 102;
    case CPreferencesDlg::kHistory: return 108;
    case CPreferencesDlg::kSound: return 109;
    case CPreferencesDlg::kLanguage: return 110;
    case CPreferencesDlg::kListFont:
    case CPreferencesDlg::kChatFont: return 111;
    case CPreferencesDlg::kSendKeys: return 113;
    default: return 0;
    }
}

// A language's text where it has one; the resource's text otherwise.
void SetText(HWND dialog, int control, int id) {
    CString text = CLocalizationManager::GetString(id);
    // An empty string leaves the resource's text in place; control 0 means the dialog's own title.
    if (text.GetLength() == 0) return;
    if (control)
        SetDlgItemTextW(dialog, control, text);
    else
        SetWindowTextW(dialog, text);
}

void SetKeyText(HWND bar, UINT command, int id) {
    CString text = CLocalizationManager::GetString(id);
    // Without a bar (SHCreateMenuBar failed) nothing is relabelled.
    if (!bar || text.GetLength() == 0) return;
    TBBUTTONINFOW key{};
    key.cbSize = sizeof(key);
    key.dwMask = TBIF_TEXT;
    key.pszText = const_cast<LPWSTR>(static_cast<const WCHAR*>(text));
    SendMessageW(bar, TB_SETBUTTONINFOW, command, reinterpret_cast<LPARAM>(&key));
}

bool Checked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }

// Decimal digits of `value` as UTF-16. to_string yields ASCII digits, so each char widens
// directly: 12 gives u"12".
std::u16string Decimal(int value) {
    std::u16string text;
    for (char digit : std::to_string(value)) text += char16_t(digit);
    return text;
}

// The screen's vertical dots per inch, used to convert between points and font heights; 96 when
// the device reports none.
int Dpi() {
    HDC screen = GetDC(nullptr);
    int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : 96;
}

// Font enumeration callback: adds each family's face name to the set passed in `parameter`, and
// returning 1 keeps the enumeration going.
int AddFace(const LOGFONTW* font, const TEXTMETRICW*, DWORD, LPARAM parameter) {
    reinterpret_cast<std::set<std::u16string>*>(parameter)->insert(font->lfFaceName);
    return 1;
}

CString ComboText(HWND dialog, int control) {
    HWND combo = GetDlgItem(dialog, control);
    LRESULT index = SendMessageW(combo, CB_GETCURSEL, 0, 0);
    if (index < 0) return CString();
    LRESULT length = SendMessageW(combo, CB_GETLBTEXTLEN, WPARAM(index), 0);
    // CB_ERR and lengths over 255 both give the empty string; the buffer has room for the
    // terminator.
    if (length < 0 || length > 255) return CString();
    std::vector<WCHAR> text(size_t(length) + 1, 0);
    SendMessageW(combo, CB_GETLBTEXT, WPARAM(index), reinterpret_cast<LPARAM>(text.data()));
    return CString(text.data());
}

// The chosen size in points; 0 when none is chosen.
int ChosenPoints(HWND dialog) {
    std::u16string text(static_cast<const WCHAR*>(ComboText(dialog, 1006)));
    // Only one to three characters, all digits, count: "12" gives 12, while "", "1000" or "1a"
    // give 0.
    if (text.empty() || text.size() > 3) return 0;
    int points = 0;
    for (char16_t c : text) {
        if (c < u'0' || c > u'9') return 0;
        points = points * 10 + (c - u'0');
    }
    return points;
}

void UpdatePreview(HWND dialog, Page& page) {
    int points = ChosenPoints(dialog);
    CString face = ComboText(dialog, 1005);
    // Nothing changes until both a face and a size are chosen, so the previous preview font stays
    // on the control.
    if (!points || face.GetLength() == 0) return;
    HFONT font = CreateFontW(CPreferencesDlg::HeightFromPoints(points, Dpi()), 0, 0, 0, FW_NORMAL, 0, 0, 0,
                             DEFAULT_CHARSET, 0, 0, 0, 0, face);
    // The new font is set on the preview control before the old one is deleted, so the control
    // never holds a deleted font; ShowPage deletes the last one.
    SendDlgItemMessageW(dialog, 1008, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    if (page.preview) DeleteObject(page.preview);
    page.preview = font;
}

void InitFontPage(HWND dialog, Page& page) {
    CSettings& settings = page.application->Settings();
    CSettings::Font stored =
        page.id == CPreferencesDlg::kListFont ? settings.GetContactListFont() : settings.GetChatFont();
    // A set keeps the face list sorted and free of duplicates.
    std::set<std::u16string> faces;
    HDC screen = GetDC(nullptr);
    EnumFontFamiliesW(screen, nullptr, AddFace, reinterpret_cast<LPARAM>(&faces));
    ReleaseDC(nullptr, screen);
    // The stored face is added even when no enumerated family has that name, so it can still be
    // selected.
    faces.insert(static_cast<const WCHAR*>(stored.face));
    HWND faceBox = GetDlgItem(dialog, 1005);
    for (const std::u16string& face : faces)
        if (!face.empty()) SendMessageW(faceBox, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(face.c_str()));
    LRESULT faceIndex = SendMessageW(faceBox, CB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(
                                                                              static_cast<const WCHAR*>(stored.face)));
    // When the stored face is not in the box, the first face is selected.
    SendMessageW(faceBox, CB_SETCURSEL, WPARAM(faceIndex < 0 ? 0 : faceIndex), 0);

    // A stored size the list lacks is added in its place, so OK without a
    // change keeps it (instead of storing no size at all).
    std::vector<int> sizes(std::begin(kSizes), std::end(kSizes));
    page.storedPoints = CPreferencesDlg::PointsFromHeight(stored.height, Dpi());
    bool listed = false;
    for (int size : sizes) listed = listed || size == page.storedPoints;
    if (!listed && page.storedPoints > 0) {
        // The stored size goes before the first larger one to keep the list ascending: 13 lands
        // between 12 and 14.
        auto at = sizes.begin();
        while (at != sizes.end() && *at < page.storedPoints) ++at;
        sizes.insert(at, page.storedPoints);
    }
    HWND sizeBox = GetDlgItem(dialog, 1006);
    int selected = -1;
    for (size_t i = 0; i < sizes.size(); ++i) {
        std::u16string text = Decimal(sizes[i]);
        SendMessageW(sizeBox, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
        if (sizes[i] == page.storedPoints) selected = int(i);
    }
    // With no stored size, `selected` stays -1 and the box shows no selection, so UpdatePreview
    // sets no preview font.
    SendMessageW(sizeBox, CB_SETCURSEL, WPARAM(selected), 0);
    UpdatePreview(dialog, page);
}

void Init(HWND dialog, Page& page) {
    CSettings& settings = page.application->Settings();
    switch (page.id) {
    case CPreferencesDlg::kSmilies:
        SetText(dialog, 0, 11200);
        SetText(dialog, 1000, 11201);
        SetText(dialog, 1001, 11202);
        SetText(dialog, 1002, 11203);
        SetText(dialog, 1012, 11204);
        // The radio button is 1000 plus the mode's value, while Store reads 1001 as Still and 1002
        // as TextOnly, so those must be the enum's values 1 and 2.
        CheckRadioButton(dialog, 1000, 1002, 1000 + int(settings.GetSmileyMode()));
        break;
    case CPreferencesDlg::kHistory:
        SetText(dialog, 0, 11300);
        SetText(dialog, 1001, 11301);
        SetText(dialog, 1002, 11302);
        CheckDlgButton(dialog, 1001, settings.GetSaveHistory() ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(dialog, 1002, settings.GetSaveUnlistedHistory() ? BST_CHECKED : BST_UNCHECKED);
        break;
    case CPreferencesDlg::kSound:
        SetText(dialog, 0, 11400);
        SetText(dialog, 1002, 11401);
        CheckDlgButton(dialog, 1002, settings.GetPlaySound() ? BST_CHECKED : BST_UNCHECKED);
        break;
    case CPreferencesDlg::kLanguage: {
        SetText(dialog, 0, 11500);
        SetText(dialog, 1012, 11503);
        HWND box = GetDlgItem(dialog, 1013);
        CString stored = settings.GetLanguage();
        // A stored language missing from the list leaves `selected` at -1; with nothing chosen,
        // Store then keeps the setting as it was.
        int selected = -1, index = 0;
        for (const CString& language : CLocalizationManager::GetLanguages()) {
            SendMessageW(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(static_cast<const WCHAR*>(language)));
            if (language == stored) selected = index;
            ++index;
        }
        SendMessageW(box, CB_SETCURSEL, WPARAM(selected), 0);
        break;
    }
    case CPreferencesDlg::kSendKeys: {
        SetText(dialog, 0, 11600);
        SetText(dialog, 1009, 11601);
        SetText(dialog, 1010, 11602);
        CSettings::SendKey key = settings.GetSendKey();
        // 1009 means Enter sends (any key but NewLine) and 1010 adds DoubleEnter. 1010 is greyed
        // while 1009 is off, the same rule PageProcedure keeps on each click.
        CheckDlgButton(dialog, 1009, key != CSettings::SendKey::NewLine ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(dialog, 1010, key == CSettings::SendKey::DoubleEnter ? BST_CHECKED : BST_UNCHECKED);
        EnableWindow(GetDlgItem(dialog, 1010), key != CSettings::SendKey::NewLine);
        break;
    }
    case CPreferencesDlg::kListFont:
    case CPreferencesDlg::kChatFont: InitFontPage(dialog, page); break;
    default: break;
    }
}

void Store(HWND dialog, Page& page) {
    CSettings& settings = page.application->Settings();
    switch (page.id) {
    case CPreferencesDlg::kSmilies:
        // Checks are tested in the order 1002, 1001, then the default, matching the buttons Init
        // checks.
        settings.SetSmileyMode(Checked(dialog, 1002)   ? CSettings::SmileyMode::TextOnly
                               : Checked(dialog, 1001) ? CSettings::SmileyMode::Still
                                                       : CSettings::SmileyMode::Animated);
        // The new mode is also pushed to the open conversation windows, not only stored.
        page.application->Windows().SetSmileyMode(settings.GetSmileyMode());
        break;
    case CPreferencesDlg::kHistory:
        settings.SetSaveHistory(Checked(dialog, 1001));
        settings.SetSaveUnlistedHistory(Checked(dialog, 1002));
        break;
    case CPreferencesDlg::kSound: settings.SetPlaySound(Checked(dialog, 1002)); break;
    case CPreferencesDlg::kLanguage: {
        CString language = ComboText(dialog, 1013);
        if (language.GetLength() > 0) settings.SetLanguage(language);
        break;
    }
    case CPreferencesDlg::kSendKeys:
        settings.SetSendKey(!Checked(dialog, 1009)  ? CSettings::SendKey::NewLine
                            : Checked(dialog, 1010) ? CSettings::SendKey::DoubleEnter
                                                    : CSettings::SendKey::Enter);
        break;
    case CPreferencesDlg::kListFont:
    case CPreferencesDlg::kChatFont: {
        int points = ChosenPoints(dialog);
        CString face = ComboText(dialog, 1005);
        if (!points || face.GetLength() == 0) break;  // never a font without a size
        // The height is recomputed from the chosen points at the current DPI and passed through
        // SanitizeFont. The result is then stored and applied to the live contact list or chat
        // windows.
        CSettings::Font font = CSettings::SanitizeFont({CPreferencesDlg::HeightFromPoints(points, Dpi()), face});
        if (page.id == CPreferencesDlg::kListFont) {
            settings.SetContactListFont(font);
            page.application->ContactList().SetFont(font.face, font.height);
        } else {
            settings.SetChatFont(font);
            page.application->Windows().SetChatFont(font.face, font.height);
        }
        break;
    }
    default: break;
    }
}

INT_PTR CALLBACK PageProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    // This is null for any message that arrives before WM_INITDIALOG stores the page, which is why
    // WM_COMMAND checks it.
    Page* page = reinterpret_cast<Page*>(GetWindowLongPtrW(dialog, GWL_USERDATA));
    switch (message) {
    case WM_INITDIALOG: {
        page = reinterpret_cast<Page*>(lParam);
        SetWindowLongPtrW(dialog, GWL_USERDATA, lParam);
        SHINITDLGINFO init{SHIDIM_FLAGS, dialog, SHIDIF_DONEBUTTON | SHIDIF_SIZEDLGFULLSCREEN};
        SHInitDialog(&init);
        SHMENUBARINFO bar{};
        bar.cbSize = sizeof(bar);
        bar.hwndParent = dialog;
        bar.nToolBarId = kPageBar;
        bar.hInstRes = page->application->GetResources();
        // A failed menu bar leaves page->bar null; the page still closes through IDOK and
        // IDCANCEL.
        if (SHCreateMenuBar(&bar)) {
            page->bar = bar.hwndMB;
            SetKeyText(page->bar, kOk, 11701);
            SetKeyText(page->bar, kCancel, 11702);
        }
        Init(dialog, *page);
        return TRUE;
    }
    case WM_COMMAND: {
        if (!page) return FALSE;
        WORD id = LOWORD(wParam), code = HIWORD(wParam);
        // OK stores this page's settings before closing; Cancel closes without touching them.
        if (id == IDOK || id == kOk) {
            Store(dialog, *page);
            EndDialog(dialog, IDOK);
            return TRUE;
        }
        if (id == IDCANCEL || id == kCancel) {
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        }
        if (page->id == CPreferencesDlg::kSendKeys && id == 1009 && code == BN_CLICKED) {
            EnableWindow(GetDlgItem(dialog, 1010), Checked(dialog, 1009));
            return TRUE;
        }
        // A change of face (1005) or size (1006) redraws the preview.
        if ((id == 1005 || id == 1006) && code == CBN_SELCHANGE) {
            UpdatePreview(dialog, *page);
            return TRUE;
        }
        return FALSE;
    }
    case WM_DESTROY:
        // The bar is destroyed with the dialog and the pointer cleared; returning FALSE lets
        // default destruction go on.
        if (page && page->bar && IsWindow(page->bar)) DestroyWindow(page->bar);
        if (page) page->bar = nullptr;
        return FALSE;
    default: return FALSE;
    }
}

}  // namespace

INT_PTR CPreferencesDlg::ShowPage(CApplication& application, unsigned id, HWND parent) {
    UINT dialog = DialogOf(id);
    if (!dialog) return IDCANCEL;
    // The page lives on this stack frame for the whole modal loop, which returns only after the
    // dialog is destroyed.
    Page page{&application, id};
    INT_PTR result = DialogBoxParamW(application.GetResources(), MAKEINTRESOURCEW(dialog), parent, PageProcedure,
                                     reinterpret_cast<LPARAM>(&page));
    // The preview font is deleted only here, after the preview control is gone.
    if (page.preview) DeleteObject(page.preview);
    return result;
}

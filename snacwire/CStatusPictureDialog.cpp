/*
 * Shows a two-item list menu whose items open two modal dialogs: a picture chooser and an editor
 * for the X-status title and description. Each dialog keeps its state in a struct on the caller's
 * stack. DialogBoxParamW passes that struct's address, WM_INITDIALOG stores it in DWL_USER, and
 * the End helper copies the outcome back into it just before EndDialog. The caller then reads the
 * struct and hands the result to the engine. Both dialogs return 1 when accepted and 2 otherwise.
 */
#include "snacwire/CStatusPictureDialog.h"

#include <memory>
#include <vector>

#include "controls/CImageList.h"
#include "controls/CMenuStack.h"
#include "core/CLocalizationManager.h"
#include "snacwire/CSnacwire.h"
#include "snacwire/SettingsDialogFrame.h"
#include "snacwire/XStatus.h"

namespace {

CString Text(int id) { return CLocalizationManager::GetString(id); }

constexpr UINT kChooserTemplate = 128, kChooserBar = 128;
constexpr UINT kEditorTemplate = 127, kEditorBar = 103;
// Soft-key commands of the two bars; IDOK and IDCANCEL are handled next to them, so Enter and
// Escape act like the soft keys.
constexpr int kSelect = 40009, kBack = 40001, kAccept = 40004, kDecline = 40005;
constexpr int kPicker = 1001;
constexpr int kTitleLabel = 1005, kDescriptionLabel = 1006, kTitleEdit = 1007, kDescriptionEdit = 1008;

// The program's folder with its trailing backslash.
CString ProgramFolder() {
    WCHAR path[MAX_PATH] = {};
    DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    // A zero length means the call failed, and a length of MAX_PATH means the path was cut short,
    // so both give an empty folder.
    if (length == 0 || length >= MAX_PATH) return CString();
    while (length > 0 && path[length - 1] != u'\\') --length;
    // The terminator goes after the last backslash, so the backslash stays:
    // "\Programs\App\app.exe" becomes "\Programs\App\". With no backslash at all, length reaches 0
    // and the result is empty.
    path[length] = 0;
    return CString(path);
}

// State shared between ChooseStatusPicture and ChooserProc through DWL_USER; picked stays -1
// unless Select ends the dialog on a valid picker position.
struct Chooser {
    int current = 0;  // the X-status index shown as current
    CImageList picker;
    // The X-status index each picker position stands for: a picture that
    // does not load is left out of the picker, and the positions after it
    // must still announce the picture the user saw.
    std::vector<int> indexes;
    // The chooser's soft-key bar, pushed on CMenuStack while the dialog is up and popped by
    // EndChooser.
    HWND bar = nullptr;
    int picked = -1;
};

// Zero until WM_INITDIALOG stores the pointer, which is why WM_SIZE checks it.
Chooser* ChooserOf(HWND dialog) { return reinterpret_cast<Chooser*>(GetWindowLongPtrW(dialog, DWL_USER)); }

void EndChooser(HWND dialog, INT_PTR result) {
    Chooser* chooser = ChooserOf(dialog);
    if (result == 1) {
        int position = chooser->picker.GetCurrentItemIndex();
        // A position outside indexes (for example -1 when no picture loaded) turns a Select into a
        // cancel, so picked stays -1.
        if (position < 0 || position >= static_cast<int>(chooser->indexes.size())) result = 2;
        else chooser->picked = chooser->indexes[static_cast<size_t>(position)];
    }
    if (chooser->bar) {
        // Popped before the bar is destroyed, matching the Push in WM_INITDIALOG.
        CMenuStack::Pop();
        DestroyWindow(chooser->bar);
        chooser->bar = nullptr;
    }
    EndDialog(dialog, result);
}

INT_PTR CALLBACK ChooserProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: {
        auto* chooser = reinterpret_cast<Chooser*>(lParam);
        SetWindowLongPtrW(dialog, DWL_USER, lParam);
        chooser->bar = SetUpSettingsDialog(dialog, kChooserBar, {{kSelect, IDS_KEY_PICTURE_SELECT}, {kBack, IDS_KEY_PICTURE_BACK}},
                                           true);
        if (chooser->bar) CMenuStack::Push(chooser->bar);
        SetLanguageText(dialog, 0, IDS_XSTATUS_PICTURE_TITLE);
        RECT client;
        GetClientRect(dialog, &client);
        chooser->picker.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, client, dialog, kPicker);
        CString folder = ProgramFolder();
        int currentPosition = 0;
        for (int index = 0; index < kXStatusCount; ++index) {
            int before = chooser->picker.GetImagesCount();
            chooser->picker.AddImage(folder + XStatusPictureFile(index), CString());
            // A picture that fails to load leaves the count unchanged and is skipped. If picture 2
            // fails, indexes becomes {0, 1, 3, ...} and picture 3 sits at position 2.
            if (chooser->picker.GetImagesCount() == before) continue;
            // before is the position the picture just took; if the current picture did not load,
            // the picker opens on position 0.
            if (index == chooser->current) currentPosition = before;
            chooser->indexes.push_back(index);
        }
        chooser->picker.SetCurrentItemIndex(currentPosition);
        chooser->picker.SetFocus();
        return FALSE;  // the focus is set
    }
    case WM_SIZE: {
        Chooser* chooser = ChooserOf(dialog);
        // For WM_SIZE, the low and high words of lParam are the new client width and height; the
        // picker is kept filling the dialog.
        if (chooser && chooser->picker.GetHWND()) MoveWindow(chooser->picker.GetHWND(), 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
        return FALSE;
    }
    // The picker's own pick notification ends the dialog like the Select key.
    case kImageListPicked:
        EndChooser(dialog, 1);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK:
        case kSelect: EndChooser(dialog, 1); return TRUE;
        case IDCANCEL:
        case kBack: EndChooser(dialog, 2); return TRUE;
        default: return FALSE;
        }
    case WM_HOTKEY:
        if (IsBackKeyDown(wParam, lParam)) EndChooser(dialog, 2);
        return TRUE;
    default:
        return FALSE;
    }
}

struct Editor {
    CString title, description;
    HWND bar = nullptr;
};

// The edit boxes are read only on accept; a cancel leaves the struct's texts as the caller filled
// them. The bar is only destroyed, because EditorProc never pushed it on CMenuStack.
void EndEditor(HWND dialog, INT_PTR result) {
    auto* editor = reinterpret_cast<Editor*>(GetWindowLongPtrW(dialog, DWL_USER));
    if (result == 1) {
        editor->title = DialogItemText(dialog, kTitleEdit, kXStatusTextMax);
        editor->description = DialogItemText(dialog, kDescriptionEdit, kXStatusTextMax);
    }
    if (editor->bar) {
        DestroyWindow(editor->bar);
        editor->bar = nullptr;
    }
    EndDialog(dialog, result);
}

INT_PTR CALLBACK EditorProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: {
        auto* editor = reinterpret_cast<Editor*>(lParam);
        SetWindowLongPtrW(dialog, DWL_USER, lParam);
        // The back key stays the shell's.
        editor->bar = SetUpSettingsDialog(dialog, kEditorBar, {{kAccept, IDS_KEY_OK}, {kDecline, IDS_KEY_BACK}}, false);
        SetLanguageText(dialog, 0, IDS_XSTATUS_TEXT_TITLE);
        SetLanguageText(dialog, kTitleLabel, IDS_XSTATUS_TITLE_LABEL);
        SetLanguageText(dialog, kDescriptionLabel, IDS_XSTATUS_DESC_LABEL);
        // The edits hold at most kXStatusTextMax characters, the same limit used when reading them
        // back.
        SendDlgItemMessageW(dialog, kTitleEdit, EM_LIMITTEXT, kXStatusTextMax, 0);
        SendDlgItemMessageW(dialog, kDescriptionEdit, EM_LIMITTEXT, kXStatusTextMax, 0);
        SetDlgItemTextW(dialog, kTitleEdit, editor->title);
        SetDlgItemTextW(dialog, kDescriptionEdit, editor->description);
        // TRUE lets the dialog manager put the focus on the first control.
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK:
        case kAccept: EndEditor(dialog, 1); return TRUE;
        case IDCANCEL:
        case kDecline: EndEditor(dialog, 2); return TRUE;
        default: return FALSE;
        }
    default:
        return FALSE;
    }
}

}  // namespace

INT_PTR ChooseStatusPicture(CSnacwire& engine, HWND parent) {
    Chooser chooser;
    chooser.current = XStatusIndex(engine.GetCustomStatus().GetIdentifier());
    INT_PTR result = DialogBoxParamW(SnacwireModule(), MAKEINTRESOURCEW(kChooserTemplate), parent, ChooserProc,
                                     reinterpret_cast<LPARAM>(&chooser));
    // Any result other than 1, or a Select that mapped to no picture, reports 2 and leaves the
    // engine untouched.
    if (result != 1 || chooser.picked < 0) return 2;
    // Picture 0 removes the X-status.
    engine.SetCustomStatus(chooser.picked >= 1 ? 1 : 0, engine.XStatusChoice(chooser.picked));
    return 1;
}

INT_PTR EditStatusTexts(CSnacwire& engine, HWND parent) {
    CCapability current = engine.GetCustomStatus();
    // A status whose identifier maps to index 0 has no picture, so the texts cannot be edited; the
    // user gets an error box and the result is 2.
    if (XStatusIndex(current.GetIdentifier()) == 0) {
        MessageBoxW(parent, Text(IDS_XSTATUS_NO_PICTURE_TEXT), Text(IDS_XSTATUS_NO_PICTURE_CAPTION), MB_OK | MB_ICONERROR);
        return 2;
    }
    Editor editor;
    // The editor opens with the title taken from the status record's id and the description taken
    // from its name.
    editor.title = current.GetId();
    editor.description = current.GetName();
    INT_PTR result = DialogBoxParamW(SnacwireModule(), MAKEINTRESOURCEW(kEditorTemplate), parent, EditorProc,
                                     reinterpret_cast<LPARAM>(&editor));
    if (result != 1) return 2;
    engine.SetCustomStatusTexts(editor.title, editor.description);
    return 1;
}

CStatusPictureDialog::CStatusPictureDialog(HWND mainWindow, CSnacwire* engine)
    : m_mainWindow(mainWindow), m_engine(engine) {
    AddItem(Text(IDS_XSTATUS_PICTURE), kChoosePicture);
    AddItem(Text(IDS_XSTATUS_TEXT), kEditTexts);
}

void CStatusPictureDialog::OnSelect(CListMenuItem* item) {
    // The dialogs' results are not used; each dialog has already updated the engine itself when
    // accepted.
    if (item->m_id == kChoosePicture) ChooseStatusPicture(*m_engine, GetHWND());
    if (item->m_id == kEditTexts) EditStatusTexts(*m_engine, GetHWND());
    // Back in the menu, its list takes the keys again.
    SetFocus();
}

/*
 * Shows a contact's history modally. Show stores the names and runs the dialog. WM_INITDIALOG
 * hands the object to DialogProc through DWL_USER, and OnInit reads every record with
 * CHistory::ReadRecords but loads only the newest page into a CListView. m_shownFrom marks the
 * oldest record in the view. ViewProc subclasses the view, finds the object through the parent
 * dialog and calls ShowOlderPage when an upward move starts at scroll position 0. WM_DESTROY
 * restores the view's procedure before the object pointer is cleared, and Show then empties the
 * records.
 */
#include "app/CHistoryViewer.h"

#include <algorithm>

#include "core/CLocalizationManager.h"
#include "core/CTime.h"
#include "imbridge/CContactList.h"

namespace {

// COLORREF keeps red in its lowest byte (0x00BBGGRR), which is why 0x0000ff is red and 0xff0000 is
// blue.
constexpr COLORREF kReceivedColour = 0x0000ff;  // red
constexpr COLORREF kSentColour = 0xff0000;      // blue
constexpr COLORREF kTextColour = 0x000000;

LOGFONTW ViewerFont() {
    LOGFONTW font{};
    // A negative height asks for a character height of 14 rather than a cell height.
    font.lfHeight = -14;
    font.lfWeight = FW_NORMAL;
    const char16_t face[] = u"Tahoma";
    // The copy includes the terminating zero, so the face name array ends terminated.
    std::copy(std::begin(face), std::end(face), font.lfFaceName);
    return font;
}

// A language text, or `fallback` when no language library is loaded.
CString Text(int id, const WCHAR* fallback) {
    CString text = CLocalizationManager::GetString(id);
    return text.GetLength() ? text : CString(fallback);
}

}  // namespace

CHistoryViewer::CHistoryViewer(HINSTANCE resources, CHistory& history) : m_resources(resources), m_history(history) {}

INT_PTR CHistoryViewer::Show(HWND parent, CCLItem* contact, const CString& ownName) {
    // A null contact does nothing and returns 0, the same result as a refused second viewer.
    if (!contact) return 0;
    return Show(parent, contact->GetID(), contact->GetName(), ownName);
}

INT_PTR CHistoryViewer::Show(HWND parent, const CString& contactId, const CString& contactName,
                             const CString& ownName) {
    // m_dialog is set in OnInit and cleared on WM_DESTROY, so it is non-null only while a viewer
    // dialog exists.
    if (m_dialog) return 0;  // one viewer at a time
    m_contactId = contactId;
    m_contactName = contactName;
    m_ownName = ownName;
    // Modal: this returns only after EndDialog, which DialogProc calls with 1; the object pointer
    // travels as the init parameter.
    INT_PTR result = DialogBoxParamW(m_resources, MAKEINTRESOURCEW(107), parent, DialogProc,
                                     reinterpret_cast<LPARAM>(this));
    // The records are dropped once the dialog is gone, so GetShownRecords and GetStoredRecords
    // then return 0.
    m_records.clear();
    m_shownFrom = 0;
    return result;
}

CListView::CLVItems CHistoryViewer::BuildItems(size_t first, size_t end) const {
    const LOGFONTW font = ViewerFont();
    CListView::CLVItems items;
    // end is clamped to the records held, so a range past the end builds fewer items.
    for (size_t i = first; i < end && i < m_records.size(); ++i) {
        const HistoryRecord& record = m_records[i];
        CListView::CLVItemElement body{CItems(record.text), font, kTextColour};
        body.items.JoinSurrogates();
        // Only directions 0 and 1 get a header naming the writer and the short date; received
        // lines use the contact's current name, sent ones the own name.
        if (record.direction == 0 || record.direction == 1) {
            bool received = record.direction == 0;
            CString header = (received ? m_contactName : m_ownName) + CString(u" (") +
                             CTime(record.time).GetShortDateString() + CString(u") : ");
            CListView::CLVItem item;
            item.m_elements.push_back(
                CListView::CLVItemElement{CItems(header), font, received ? kReceivedColour : kSentColour});
            item.m_elements.push_back(std::move(body));
            items.push_back(std::move(item));
        } else if (!items.empty()) {
            // A record of unknown direction continues the one before it.
            items.back().m_elements.push_back(std::move(body));
        } else {
            // A page that starts with an unknown-direction record has nothing before it in this
            // call to continue, so that record gets an item of its own.
            CListView::CLVItem item;
            item.m_elements.push_back(std::move(body));
            items.push_back(std::move(item));
        }
    }
    // Items can be fewer than records because continuations merge into the item before them.
    return items;
}

bool CHistoryViewer::ShowOlderPage() {
    if (!m_view || m_shownFrom == 0) return false;
    // Example: with m_shownFrom 120 and kPageSize 50 the new page is records 70 to 119; with
    // m_shownFrom 30 it is records 0 to 29, and no page is left after it.
    size_t first = m_shownFrom > kPageSize ? m_shownFrom - kPageSize : 0;
    CListView::CLVItems items = BuildItems(first, m_shownFrom);
    // The count of new items, not of records, is also the index that the previously top item has
    // after the merge.
    size_t older = items.size();
    // The shown items are copied after the new ones because LoadData replaces the whole list.
    for (const CListView::CLVItem& item : m_view->GetData()) items.push_back(item);
    m_shownFrom = first;
    m_view->LoadData(items);
    // The entry that was at the top stays there; the older ones sit above.
    m_view->Update(int(older));
    return true;
}

void CHistoryViewer::CreateMenuBar() {
    if (m_bar) return;
    SHMENUBARINFO info{};
    info.cbSize = sizeof info;
    info.hwndParent = m_dialog;
    info.nToolBarId = 134;
    info.hInstRes = m_resources;
    // On failure m_bar stays null and the dialog runs without soft keys.
    if (!SHCreateMenuBar(&info)) return;
    m_bar = info.hwndMB;
    CString caption = Text(IDS_BACK_KEY, u"Back");
    TBBUTTONINFOW button{};
    button.cbSize = sizeof button;
    button.dwMask = TBIF_TEXT;
    button.pszText = caption;
    SendMessageW(m_bar, TB_SETBUTTONINFO, kBackCommand, reinterpret_cast<LPARAM>(&button));
    // Overriding the back key stops its default handling and has the bar report it to the dialog
    // as WM_HOTKEY.
    SendMessageW(m_bar, SHCMBM_OVERRIDEKEY, VK_TBACK,
                 MAKELPARAM(SHMBOF_NODEFAULT | SHMBOF_NOTIFY, SHMBOF_NODEFAULT | SHMBOF_NOTIFY));
}

void CHistoryViewer::DestroyMenuBar() {
    if (m_bar && IsWindow(m_bar)) DestroyWindow(m_bar);
    m_bar = nullptr;
}

void CHistoryViewer::Layout() {
    if (!m_view || !m_view->GetHWND()) return;
    RECT client{};
    GetClientRect(m_dialog, &client);
    MoveWindow(m_view->GetHWND(), 0, 0, client.right, client.bottom, TRUE);
}

void CHistoryViewer::OnInit(HWND dialog) {
    m_dialog = dialog;
    // The wait cursor covers reading the whole file; the previous cursor is restored at the end.
    HCURSOR old = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    SHINITDLGINFO init{SHIDIM_FLAGS, dialog, SHIDIF_DONEBUTTON | SHIDIF_SIZEDLGFULLSCREEN};
    SHInitDialog(&init);
    CreateMenuBar();
    RECT client{};
    GetClientRect(dialog, &client);
    m_view = std::make_unique<CListView>();
    m_view->Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, client, dialog, kViewId);
    // Subclassing happens only when the view's window exists; otherwise m_viewProc stays null and
    // ViewProc falls back to DefWindowProcW.
    if (m_view->GetHWND())
        m_viewProc = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(m_view->GetHWND(), GWL_WNDPROC, reinterpret_cast<LONG_PTR>(ViewProc)));

    m_records.clear();
    // The whole history is read at once; only the display is paged.
    m_history.ReadRecords(m_contactId, m_records);  // a missing or unreadable file shows empty
    CHistoryPages pages(m_records.size(), kPageSize);
    size_t first = 0, count = 0;
    pages.GetPage(0, first, count);
    // The oldest record of page 0 is where ShowOlderPage continues from.
    m_shownFrom = first;
    m_view->LoadData(BuildItems(first, first + count));
    // Scrolls so the newest records are in sight.
    m_view->ScrollToBottom(0);
    m_view->SetFocus();
    SetCursor(old);
}

LRESULT CALLBACK CHistoryViewer::ViewProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* viewer = reinterpret_cast<CHistoryViewer*>(GetWindowLongPtrW(GetParent(window), DWL_USER));
    if (!viewer || !viewer->m_viewProc) return DefWindowProcW(window, message, wParam, lParam);
    // Moving up from the very top brings in the page before.
    bool upward = (message == WM_KEYDOWN && (wParam == VK_UP || wParam == VK_PRIOR || wParam == VK_HOME)) ||
                  (message == WM_VSCROLL &&
                   (LOWORD(wParam) == SB_LINEUP || LOWORD(wParam) == SB_PAGEUP || LOWORD(wParam) == SB_TOP));
    // The key is swallowed only when a page was actually added; at the oldest page, or below the
    // top, it goes to the view's own procedure.
    if (upward && viewer->m_view && viewer->m_view->GetScrollPosition() == 0 && viewer->ShowOlderPage()) return 0;
    return CallWindowProcW(viewer->m_viewProc, window, message, wParam, lParam);
}

INT_PTR CALLBACK CHistoryViewer::DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrW(dialog, DWL_USER, lParam);
        reinterpret_cast<CHistoryViewer*>(lParam)->OnInit(dialog);
        // FALSE keeps the dialog manager from setting its default focus, since OnInit already
        // focused the view.
        return FALSE;  // the focus is set
    }
    auto* viewer = reinterpret_cast<CHistoryViewer*>(GetWindowLongPtrW(dialog, DWL_USER));
    if (!viewer) return FALSE;
    switch (message) {
    case WM_ACTIVATE:
        // The bar exists only while the dialog is active; CreateMenuBar's guard keeps reactivation
        // from making a second one.
        if (LOWORD(wParam) == WA_INACTIVE) viewer->DestroyMenuBar();
        else viewer->CreateMenuBar();
        return FALSE;  // the dialog's own handling puts the focus back
    case WM_SIZE:
        viewer->Layout();
        return TRUE;
    case WM_COMMAND:
        // The back key, Done (IDOK) and Escape (IDCANCEL) all end the dialog with 1.
        if (LOWORD(wParam) == kBackCommand || LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
            EndDialog(dialog, 1);
            return TRUE;
        }
        return FALSE;
    case WM_HOTKEY:
        SHSendBackToFocusWindow(message, wParam, lParam);
        return TRUE;
    case WM_DESTROY:
        viewer->DestroyMenuBar();
        // The original procedure goes back before the view object is destroyed, so the window no
        // longer enters ViewProc for a view that is gone.
        if (viewer->m_view && viewer->m_view->GetHWND() && viewer->m_viewProc)
            SetWindowLongPtrW(viewer->m_view->GetHWND(), GWL_WNDPROC, reinterpret_cast<LONG_PTR>(viewer->m_viewProc));
        viewer->m_view.reset();
        viewer->m_viewProc = nullptr;
        viewer->m_dialog = nullptr;
        // Cleared last, so messages after this find no viewer and go to the default procedures.
        SetWindowLongPtrW(dialog, DWL_USER, 0);
        return TRUE;
    default:
        return FALSE;
    }
}

#include "controls/CEditStd.h"

#include <vector>

CEditStd::CEditStd() = default;

CEditStd::~CEditStd() {
    if (m_font) DeleteObject(m_font);
}

int CEditStd::Create(unsigned long style, const RECT& rect, HWND parent, unsigned int id) {
    InitRichInkDLL();
    // An empty window name: an edit shows its name as its first text.
    m_window = CreateWindowExW(0, WC_RICHINKW, u"", style, rect.left, rect.top, rect.right - rect.left,
                               rect.bottom - rect.top, parent,
                               reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), nullptr, nullptr);
    if (!m_window) return 0;
    // Plain typing, text wrapped to the window.
    SendMessageW(m_window, EM_SETTYPINGMODE, 1, 0);
    SendMessageW(m_window, EM_SETVIEWMODE, 0, 0);
    SendMessageW(m_window, EM_LIMITTEXT, static_cast<WPARAM>(m_limit), 0);
    if (m_font) SendMessageW(m_window, WM_SETFONT, reinterpret_cast<WPARAM>(m_font), FALSE);
    return 1;
}

void CEditStd::SetFont(CString face, int height) {
    HFONT font = CreateFontW(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, 0, 0, 0, 0,
                             static_cast<const WCHAR*>(face));
    if (!font) return;  // keep the font the field has
    if (m_window) SendMessageW(m_window, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    if (m_font) DeleteObject(m_font);
    m_font = font;
}

int CEditStd::TextLength() {
    return m_window ? static_cast<int>(SendMessageW(m_window, WM_GETTEXTLENGTH, 0, 0)) : 0;
}

CString CEditStd::GetText() {
    if (!m_window) return CString();
    // The whole text, however long: what the user sees is what is sent.
    std::vector<WCHAR> buffer(static_cast<size_t>(TextLength()) + 1, 0);
    int length = GetWindowTextW(m_window, buffer.data(), static_cast<int>(buffer.size()));
    if (length < 0) length = 0;
    if (length > 1 && buffer[size_t(length) - 2] == u'\r' && buffer[size_t(length) - 1] == u'\n') length -= 2;
    buffer[size_t(length)] = 0;
    return CString(buffer.data());
}

void CEditStd::ResetText() {
    if (m_window) SetWindowTextW(m_window, u"");
}

void CEditStd::NotifyLimit() {
    HWND parent = GetParent(m_window);
    if (parent)
        SendMessageW(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(m_window), EN_MAXTEXT),
                     reinterpret_cast<LPARAM>(m_window));
}

bool CEditStd::InsertGIF(CString, CString text) {
    if (!m_window || text.GetLength() == 0) return false;
    DWORD start = 0, end = 0;
    SendMessageW(m_window, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    int limit = static_cast<int>(SendMessageW(m_window, EM_GETLIMITTEXT, 0, 0));
    long room = long(limit) - (long(TextLength()) - long(end - start));
    // Half a code would be neither the picture nor what the user chose.
    if (long(text.GetLength()) > room) {
        NotifyLimit();
        return false;
    }
    LRESULT inserted = SendMessageW(m_window, EM_INSERTTEXTAT, static_cast<WPARAM>(text.GetLength()),
                                    reinterpret_cast<LPARAM>(static_cast<const WCHAR*>(text)));
    int caret = static_cast<int>(start) + static_cast<int>(inserted);
    SendMessageW(m_window, EM_SETSEL, static_cast<WPARAM>(caret), caret);
    return inserted == text.GetLength();
}

void CEditStd::SetData(const CItems& items, int caret) {
    if (!m_window) return;
    CString text;
    for (CItem* item : items)
        if (item) text += item->GetText();
    // A text longer than the limit goes in whole (the limit is lifted for
    // the moment); typing then stays refused until it is shorter.
    if (text.GetLength() > m_limit) SendMessageW(m_window, EM_LIMITTEXT, static_cast<WPARAM>(text.GetLength()), 0);
    SetWindowTextW(m_window, static_cast<const WCHAR*>(text));
    SendMessageW(m_window, EM_LIMITTEXT, static_cast<WPARAM>(m_limit), 0);
    SetCurrentPos(caret);
}

CItems CEditStd::GetData() { return CItems(GetText()); }

int CEditStd::GetCurrentPos() {
    if (!m_window) return 0;
    // The pointer form: the packed result gives up above 65,535.
    DWORD start = 0, end = 0;
    SendMessageW(m_window, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return static_cast<int>(start);
}

void CEditStd::SetCurrentPos(int pos) {
    if (!m_window) return;
    // -1 would mean "no selection" to the control, not a place.
    if (pos < 0) pos = 0;
    SendMessageW(m_window, EM_SETSEL, static_cast<WPARAM>(pos), pos);
}

void CEditStd::SetFocus() {
    if (m_window) ::SetFocus(m_window);
}

void CEditStd::Enable(int enable) {
    if (m_window) EnableWindow(m_window, enable ? TRUE : FALSE);
}

void CEditStd::SetLimit(int characters) {
    m_limit = characters < 1 ? 1 : characters;
    if (m_window) SendMessageW(m_window, EM_LIMITTEXT, static_cast<WPARAM>(m_limit), 0);
}

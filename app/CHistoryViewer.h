// The history viewer: a full-screen window listing a contact's stored
// messages, each headed by who wrote it and the date. A long history opens
// at its newest page; moving up past the top of the list brings in the
// page before, so a history of any length opens at once.
#pragma once

#include <memory>
#include <vector>

#include "app/CHistory.h"
#include "controls/CListView.h"
#include "core/CString.h"
#include "platform/Win32.h"

class CHistoryViewer {
public:
    static constexpr UINT kViewId = 12345;
    static constexpr UINT kBackCommand = 32790;
    static constexpr size_t kPageSize = 50;

    // `resources` holds dialog 107 and menu bar 134.
    CHistoryViewer(HINSTANCE resources, CHistory& history);
    CHistoryViewer(const CHistoryViewer&) = delete;
    CHistoryViewer& operator=(const CHistoryViewer&) = delete;

    // Runs the viewer modally over the history of contact `contactId`;
    // received lines are labelled `contactName` (the contact's name now),
    // sent ones `ownName`.
    INT_PTR Show(HWND parent, const CString& contactId, const CString& contactName, const CString& ownName);
    // The same for a live contact (its identifier and name are read now).
    INT_PTR Show(HWND parent, CCLItem* contact, const CString& ownName);

    // While it runs, for tests: the window, its view, and how many records
    // (of how many stored) the view holds.
    HWND GetDialog() const { return m_dialog; }
    CListView* GetView() { return m_view.get(); }
    size_t GetShownRecords() const { return m_shownFrom < m_records.size() ? m_records.size() - m_shownFrom : 0; }
    size_t GetStoredRecords() const { return m_records.size(); }
    // Brings in the page before the oldest shown; false when none is left.
    bool ShowOlderPage();

private:
    void OnInit(HWND dialog);
    void Layout();
    void CreateMenuBar();
    void DestroyMenuBar();
    // The view's items for records [first, end).
    CListView::CLVItems BuildItems(size_t first, size_t end) const;
    static INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK ViewProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    HINSTANCE m_resources;
    CHistory& m_history;
    HWND m_dialog = nullptr;
    HWND m_bar = nullptr;
    std::unique_ptr<CListView> m_view;
    WNDPROC m_viewProc = nullptr;
    CString m_contactId;
    CString m_contactName;
    CString m_ownName;
    std::vector<HistoryRecord> m_records;
    size_t m_shownFrom = 0;  // index of the oldest record shown
};

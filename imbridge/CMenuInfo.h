// Menus as plain records: a protocol describes its menus with these, and
// the program turns them into platform menus and calls back the handler of
// the entry the user chose.
#pragma once

#include <list>
#include <memory>

#include "core/CString.h"

class CProtocol;
class CCLItem;
class CMenuInfo;

typedef void (*MenuHandler)(CProtocol* protocol, CCLItem* item);

// Commands a protocol may put into a contact's menu for the program.
constexpr DWORD kCommandOpenChat = 1;
constexpr DWORD kCommandOpenHistory = 2;

class CMenuItemInfo {
public:
    CMenuItemInfo();  // a separator
    CMenuItemInfo(CString text, MenuHandler handler, int checked);
    CMenuItemInfo(CString text, DWORD command, int checked);
    // A submenu entry: holds its own copy of `submenu`, which copies of the
    // entry share (the copy lives as long as any entry that refers to it).
    CMenuItemInfo(CString text, const CMenuInfo& submenu);
    CMenuItemInfo(const CMenuItemInfo&) = default;
    CMenuItemInfo& operator=(const CMenuItemInfo&) = default;
    virtual ~CMenuItemInfo();

    // Entries order by command number.
    bool operator<(const CMenuItemInfo& other) const { return command < other.command; }

    CString text;
    MenuHandler handler = nullptr;
    DWORD command = 0;
    int checked = 0;
    int separator = 0;
    CMenuInfo* submenu = nullptr;

private:
    std::shared_ptr<CMenuInfo> m_submenuOwner;
};

class CMenuInfo {
public:
    CMenuInfo() = default;
    CMenuInfo(const CMenuInfo&) = default;
    CMenuInfo& operator=(const CMenuInfo&) = default;
    virtual ~CMenuInfo();

    std::list<CMenuItemInfo> items;
    // The soft key's label when this is a list entry's context menu.
    CString title;
};

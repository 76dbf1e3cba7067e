/*
 * Builds menu entries; a submenu entry owns a shared copy of its submenu, and copies of the entry
 * keep that copy alive.
 */
#include "imbridge/CMenuInfo.h"

CMenuItemInfo::CMenuItemInfo() : separator(1) {}

CMenuItemInfo::CMenuItemInfo(CString text, MenuHandler handler, int checked)
    : text(text), handler(handler), checked(checked) {}

CMenuItemInfo::CMenuItemInfo(CString text, DWORD command, int checked)
    : text(text), command(command), checked(checked) {}

CMenuItemInfo::CMenuItemInfo(CString text, const CMenuInfo& submenu)
    : text(text), m_submenuOwner(std::make_shared<CMenuInfo>(submenu)) {
    // The default copy carries this pointer and its owner together, so the pointer stays valid in
    // every copy.
    this->submenu = m_submenuOwner.get();
}

CMenuItemInfo::~CMenuItemInfo() = default;

CMenuInfo::~CMenuInfo() = default;

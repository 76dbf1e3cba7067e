// Turns a protocol's menu records into platform menus and reads the chosen
// entry's handler back.
#pragma once

#include "imbridge/CMenuInfo.h"
#include "platform/Win32.h"

namespace zavo {

// Command numbers of the menus the program builds from a protocol's records.
constexpr UINT kMainMenuBase = 10000;
constexpr UINT kConversationsBase = 11000;
constexpr UINT kStatusMenuBase = 12000;
constexpr UINT kEntryMenuBase = 50000;
constexpr UINT kMenuRangeSize = 1000;
constexpr UINT kEntryMenuRangeSize = 10000;

// Appends the entries to `menu`: separators, nested popups (built the same
// way) and string items numbered from `next`, which runs on across popups.
// The entry's handler is kept as the item's data and its check mark set.
// Entries past the end of the number range are left out.
void AppendMenuInfo(HMENU menu, const CMenuInfo& info, UINT& next, UINT end);

// A contact's or group's menu: every entry a string item; an entry with a
// handler is numbered from 50000, one without keeps its own command.
void AppendEntryMenu(HMENU menu, const CMenuInfo& info);

// The handler stored with item `command` of `menu` or one of its popups;
// null when there is no such item or it holds none.
MenuHandler HandlerOf(HMENU menu, UINT command);

// Removes every item of `menu` (destroying its popups).
void EmptyMenu(HMENU menu);

}  // namespace zavo

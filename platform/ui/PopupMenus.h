// Popup menus shown on the screen: the item calls the menus themselves
// lack (ModifyMenuW, radio marks) and tracking a popup with the stylus and
// the keys.
#pragma once

#include "platform/ui/Resources.h"

// A radio mark instead of a check mark on a checked item.
constexpr UINT MFT_RADIOCHECK = 0x00000200;
constexpr UINT MFT_SEPARATOR = MF_SEPARATOR;
constexpr UINT MIIM_FTYPE = 0x00000100;
constexpr UINT MIIM_STRING = 0x00000040;

// Replaces an item (by command or by position) with a new one.
BOOL ModifyMenuW(HMENU menu, UINT position, UINT flags, UINT_PTR item, LPCWSTR text);
// Checks `check` with a radio mark and clears the others from `first` to
// `last` (commands, or positions with MF_BYPOSITION).
BOOL CheckMenuRadioItem(HMENU menu, UINT first, UINT last, UINT check, UINT flags);

constexpr UINT TPM_LEFTBUTTON = 0x0000;
constexpr UINT TPM_RIGHTBUTTON = 0x0002;
constexpr UINT TPM_LEFTALIGN = 0x0000;
constexpr UINT TPM_CENTERALIGN = 0x0004;
constexpr UINT TPM_RIGHTALIGN = 0x0008;
constexpr UINT TPM_TOPALIGN = 0x0000;
constexpr UINT TPM_VCENTERALIGN = 0x0010;
constexpr UINT TPM_BOTTOMALIGN = 0x0020;
constexpr UINT TPM_HORIZONTAL = 0x0000;
constexpr UINT TPM_VERTICAL = 0x0040;
constexpr UINT TPM_NONOTIFY = 0x0080;
constexpr UINT TPM_RETURNCMD = 0x0100;

struct TPMPARAMS {
    UINT cbSize;
    RECT rcExclude;  // screen coordinates the menu keeps clear of
};

// Shows `menu` at the screen point (x, y) and runs until the user chooses
// an item or dismisses it (Escape, a tap outside, a soft key). The owner
// gets WM_INITMENUPOPUP before each popup opens (unless TPM_NONOTIFY).
// With TPM_RETURNCMD the chosen command is returned (0 when none);
// otherwise WM_COMMAND is posted to the owner and the result says whether
// an item was chosen. A destroyed menu or owner gives 0.
BOOL TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, TPMPARAMS* parameters);
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner, const RECT* ignored);

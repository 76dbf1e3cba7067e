// The toolbar button messages that the soft-key bar's window answers (its
// keys are addressed by their commands). A common-controls header may
// define the same names and values; the guard keeps one definition.
#pragma once

#include "platform/ui/UiTypes.h"

#ifndef ZAVO_TOOLBAR_BUTTON_MESSAGES
#define ZAVO_TOOLBAR_BUTTON_MESSAGES

constexpr UINT TB_ENABLEBUTTON = WM_USER + 1;  // wParam command, lParam TRUE/FALSE
constexpr UINT TB_ISBUTTONENABLED = WM_USER + 9;
constexpr UINT TB_GETBUTTONINFOW = WM_USER + 63;
constexpr UINT TB_SETBUTTONINFOW = WM_USER + 64;
constexpr UINT TB_GETBUTTONINFO = TB_GETBUTTONINFOW;
constexpr UINT TB_SETBUTTONINFO = TB_SETBUTTONINFOW;

constexpr DWORD TBIF_IMAGE = 0x00000001;
constexpr DWORD TBIF_TEXT = 0x00000002;
constexpr DWORD TBIF_STATE = 0x00000004;
constexpr DWORD TBIF_STYLE = 0x00000008;
constexpr DWORD TBIF_LPARAM = 0x00000010;
constexpr DWORD TBIF_COMMAND = 0x00000020;
constexpr DWORD TBIF_SIZE = 0x00000040;
constexpr DWORD TBIF_BYINDEX = 0x80000000;

constexpr BYTE TBSTATE_CHECKED = 0x01;
constexpr BYTE TBSTATE_PRESSED = 0x02;
constexpr BYTE TBSTATE_ENABLED = 0x04;
constexpr BYTE TBSTATE_HIDDEN = 0x08;

struct TBBUTTONINFOW {
    UINT cbSize;
    DWORD dwMask;
    int idCommand;
    int iImage;
    BYTE fsState;
    BYTE fsStyle;
    WORD cx;
    ULONG_PTR lParam;
    LPWSTR pszText;
    int cchText;
};

#endif

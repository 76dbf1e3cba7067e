// Code-page conversion between byte text and UTF-16, with the calling
// conventions of the handheld platform's converter: a sizing call with a
// zero-sized destination, -1 as the length of zero-terminated input, 0 as
// the result of every failure (the reason through GetLastError).
//
// Code pages known here: CP_ACP (the device's ANSI code page, taken from
// ZAVO_CODEPAGE or the user's locale, see GetACP), 1251 (Cyrillic),
// 1252 (Western European) and CP_UTF8 (65001).
#pragma once

#include "platform/runtime/Types.h"

constexpr UINT CP_ACP = 0;
constexpr UINT CP_UTF8 = 65001;

// Flag of MultiByteToWideChar: fail on bytes the code page does not define.
// UTF-8 input is always checked: malformed sequences (overlong forms,
// encoded surrogates, values past U+10FFFF, truncated sequences) fail the
// conversion with ERROR_NO_UNICODE_TRANSLATION, whatever the flags.
#define MB_ERR_INVALID_CHARS 0x00000008

// Converts `byteCount` bytes (-1: up to and including the terminating zero
// byte) of code page `codePage` into UTF-16. With `unitCount` 0 returns the
// number of units needed; otherwise writes at most `unitCount` units and
// returns the number written, or 0 with ERROR_INSUFFICIENT_BUFFER if they
// do not fit.
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR bytes, int byteCount, LPWSTR units,
                        int unitCount);

// Converts `unitCount` UTF-16 units (-1: up to and including the zero unit)
// into code page `codePage`. With `byteCount` 0 returns the number of bytes
// needed. Characters a single-byte code page lacks become `defaultChar`
// (null: '?') and set `*usedDefaultChar` when it is given; for UTF-8 a lone
// surrogate becomes U+FFFD, as the platform's converter does.
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR units, int unitCount, LPSTR bytes,
                        int byteCount, LPCSTR defaultChar, BOOL* usedDefaultChar);

// The device's ANSI code page: ZAVO_CODEPAGE (1251, 1252 or 65001; any
// other value 1252), else the one the user's locale (LC_ALL, LC_CTYPE, LANG)
// implies, else 1252.
UINT GetACP();
// The ANSI code page of a locale name such as "ru_RU.UTF-8": 1251 for the
// languages written in Cyrillic, otherwise 1252.
UINT AnsiCodePageForLocale(const char* locale);

// Lower-case mapping of one UTF-16 unit, as the platform's towlower does:
// the simple Unicode lower-case mapping for units of the Basic Multilingual
// Plane; surrogate units and units without a mapping are returned as they
// are.
WCHAR towlowerW(WCHAR unit);

// Length of a zero-terminated UTF-16 text in units.
int lstrlenW(LPCWSTR text);

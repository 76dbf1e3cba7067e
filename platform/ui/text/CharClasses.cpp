// Unicode character classes and case mapping for single UTF-16 units,
// taken from the C library's C.UTF-8 tables through a locale object of our
// own, so the process's C locale (often plain "C", ASCII only) never makes
// Cyrillic letters count as punctuation.
#include <clocale>
#include <cwctype>
#include <locale.h>
#include <wctype.h>

#include "platform/ui/StandardControls.h"

namespace {

locale_t Unicode() {
    static const locale_t unicode = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
    return unicode;
}

bool Surrogate(WCHAR c) { return c >= 0xD800 && c <= 0xDFFF; }

bool Alpha(WCHAR c) {
    if (c < 0x80) return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
    if (Surrogate(c) || !Unicode()) return false;
    return iswalpha_l(wint_t(c), Unicode());
}

bool Digit(WCHAR c) {
    if (c < 0x80) return c >= u'0' && c <= u'9';
    // Other scripts' decimal digits count as alphanumeric too.
    return !Surrogate(c) && Unicode() && iswalnum_l(wint_t(c), Unicode()) && !iswalpha_l(wint_t(c), Unicode());
}

WCHAR Lower(WCHAR c) {
    if (c < 0x80) return c >= u'A' && c <= u'Z' ? WCHAR(c + 32) : c;
    if (Surrogate(c) || !Unicode()) return c;
    wint_t mapped = towlower_l(wint_t(c), Unicode());
    return mapped <= 0xFFFF ? WCHAR(mapped) : c;
}

WCHAR Upper(WCHAR c) {
    if (c < 0x80) return c >= u'a' && c <= u'z' ? WCHAR(c - 32) : c;
    if (Surrogate(c) || !Unicode()) return c;
    wint_t mapped = towupper_l(wint_t(c), Unicode());
    return mapped <= 0xFFFF ? WCHAR(mapped) : c;
}

template <WCHAR (*Map)(WCHAR)>
LPWSTR MapText(LPWSTR text) {
    if (!text) return nullptr;
    auto value = reinterpret_cast<ULONG_PTR>(text);
    if (value >> 16 == 0) return reinterpret_cast<LPWSTR>(ULONG_PTR(Map(WCHAR(value))));
    for (LPWSTR c = text; *c; ++c) *c = Map(*c);
    return text;
}

}  // namespace

BOOL IsCharAlphaW(WCHAR c) { return Alpha(c) ? TRUE : FALSE; }
BOOL IsCharAlphaNumericW(WCHAR c) { return Alpha(c) || Digit(c) ? TRUE : FALSE; }
BOOL IsCharUpperW(WCHAR c) { return Alpha(c) && Lower(c) != c ? TRUE : FALSE; }
BOOL IsCharLowerW(WCHAR c) { return Alpha(c) && Upper(c) != c ? TRUE : FALSE; }

LPWSTR CharLowerW(LPWSTR text) { return MapText<Lower>(text); }
LPWSTR CharUpperW(LPWSTR text) { return MapText<Upper>(text); }

DWORD CharLowerBuffW(LPWSTR text, DWORD length) {
    if (!text) return 0;
    for (DWORD i = 0; i < length; ++i) text[i] = Lower(text[i]);
    return length;
}

DWORD CharUpperBuffW(LPWSTR text, DWORD length) {
    if (!text) return 0;
    for (DWORD i = 0; i < length; ++i) text[i] = Upper(text[i]);
    return length;
}

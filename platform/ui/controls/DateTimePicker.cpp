// SysDateTimePick32 showing a short date (month/day/year), with a check box
// for "no date" under DTS_SHOWNONE. The keys change the marked part of the
// date; a tap on the date or F4 drops a month calendar to pick a day from
// (MonthCalendar.cpp). Each change the user makes sends DTN_DATETIMECHANGE.
#include <algorithm>
#include <ctime>
#include <string>
#include <vector>

#include "platform/runtime/System.h"
#include "platform/ui/controls/DateTimePickerState.h"

namespace platform::ui::controls {

namespace {

constexpr UINT kF4Key = 0x73;
// The side, in pixels, of the square check box shown under DTS_SHOWNONE.
constexpr int kCheckBoxSize = 11;

// Reads the style on each call, so a style change applies from the next paint or tap.
bool ShowsNone(const DatePickerState& state) { return (GetWindowLongW(state.window, GWL_STYLE) & DTS_SHOWNONE) != 0; }

SYSTEMTIME Today() {
    TIME_ZONE_INFORMATION zone{};
    // Bias is UTC minus local time in minutes, so subtracting it and reading the result with
    // gmtime_r gives the local clock. If the zone cannot be read, UTC is used, and milliseconds
    // stay 0.
    LONG bias = GetTimeZoneInformation(&zone) == TIME_ZONE_ID_INVALID ? 0 : zone.Bias;
    std::time_t now = std::time(nullptr) - std::time_t(bias) * 60;
    std::tm local{};
    gmtime_r(&now, &local);
    SYSTEMTIME today{};
    today.wYear = WORD(local.tm_year + 1900);
    today.wMonth = WORD(local.tm_mon + 1);
    today.wDay = WORD(local.tm_mday);
    today.wDayOfWeek = WORD(local.tm_wday);
    today.wHour = WORD(local.tm_hour);
    today.wMinute = WORD(local.tm_min);
    today.wSecond = WORD(local.tm_sec);
    return today;
}

// The three parts of the text, each with where it lies.
struct Part {
    std::u16string text;
    RECT rect;
};

std::u16string Number(int value) {
    std::u16string text;
    // The do-while gives "0" for zero. There is no padding, so month 3 shows as "3".
    do {
        text.insert(text.begin(), char16_t(u'0' + value % 10));
        value /= 10;
    } while (value);
    return text;
}

RECT CheckBoxRect(const RECT& client) {
    // Centred vertically, 3 pixels from the left: a client area 21 high puts the box at 5..16.
    int top = (int(client.bottom) - kCheckBoxSize) / 2;
    return RECT{3, top, 3 + kCheckBoxSize, top + kCheckBoxSize};
}

int TextLeft(DatePickerState& state, const RECT& client) {
    // With the box, the text starts 4 pixels past it, at 3 + 11 + 4 = 18; without it, the text
    // starts at 3.
    return ShowsNone(state) ? int(CheckBoxRect(client).right) + 4 : 3;
}

// Lays out month, day and year from left to right, each rectangle exactly its text's width and
// inset 2 pixels at top and bottom. One slash's width is left between neighbours, and Paint draws
// the slash there. Paint and OnStylusDown both build the parts, so both must select the same font
// first.
std::vector<Part> Parts(DatePickerState& state, HDC dc, const RECT& client) {
    const SYSTEMTIME& v = state.value;
    std::u16string texts[3] = {Number(v.wMonth), Number(v.wDay), Number(v.wYear)};
    std::vector<Part> parts;
    int x = TextLeft(state, client);
    SIZE slash{};
    GetTextExtentPoint32W(dc, u"/", 1, &slash);
    for (int i = 0; i < 3; ++i) {
        SIZE size{};
        GetTextExtentPoint32W(dc, texts[i].c_str(), int(texts[i].size()), &size);
        parts.push_back(Part{texts[i], RECT{x, 2, x + size.cx, client.bottom - 2}});
        x += size.cx + slash.cx;
    }
    return parts;
}

void Paint(DatePickerState& state, HDC dc) {
    RECT client{};
    GetClientRect(state.window, &client);
    bool enabled = IsWindowEnabled(state.window);
    FillSolid(dc, client, GetSysColor(COLOR_WINDOW));
    FrameSolid(dc, client, GetSysColor(COLOR_WINDOWFRAME));
    int arrow = GetSystemMetrics(SM_CXVSCROLL);
    // The drop button is a scroll-bar width at the right, inside the frame, with a separating line
    // on its left.
    RECT button{client.right - 1 - arrow, 1, client.right - 1, client.bottom - 1};
    FillSolid(dc, button, GetSysColor(COLOR_BTNFACE));
    FillSolid(dc, RECT{button.left, 1, button.left + 1, client.bottom - 1}, GetSysColor(COLOR_WINDOWFRAME));
    COLORREF ink = enabled ? GetSysColor(COLOR_BTNTEXT) : GetSysColor(COLOR_GRAYTEXT);
    int cx = (button.left + button.right) / 2, cy = (button.top + button.bottom) / 2 - 1;
    // Three rows, 5, 3 and 1 pixels wide and each one lower, make a downward arrow.
    for (int row = 0; row < 3; ++row) FillSolid(dc, RECT{cx - 2 + row, cy + row, cx + 3 - row, cy + row + 1}, ink);
    if (ShowsNone(state)) {
        RECT box = CheckBoxRect(client);
        FrameSolid(dc, box, GetSysColor(COLOR_WINDOWFRAME));
        if (state.valid)
            for (int i = 0; i < 5; ++i) {
                // A tick: down then up.
                int x = box.left + 2 + i, y = i < 2 ? box.top + 5 + i : box.top + 7 - (i - 2);
                // For i from 0 to 4, the 1x2 strokes sit at top + 5, 6, 7, 6, 5.
                FillSolid(dc, RECT{x, y, x + 1, y + 2}, GetSysColor(COLOR_WINDOWTEXT));
            }
    }
    HGDIOBJ old = SelectObject(dc, FontOf(state.window));
    std::vector<Part> parts = Parts(state, dc, client);
    // With no date, the whole text is grey even when the control is enabled.
    COLORREF text = enabled && state.valid ? GetSysColor(COLOR_WINDOWTEXT) : GetSysColor(COLOR_GRAYTEXT);
    for (size_t i = 0; i < parts.size(); ++i) {
        // A part is marked only with focus, with a date, and with no calendar open, since the
        // calendar takes the keys while it is open.
        bool marked = state.hasFocus && state.valid && int(i) == state.part && !state.calendar;
        if (marked) FillSolid(dc, parts[i].rect, GetSysColor(COLOR_HIGHLIGHT));
        DrawLine(dc, parts[i].text, parts[i].rect, marked ? GetSysColor(COLOR_HIGHLIGHTTEXT) : text);
        if (i + 1 < parts.size()) DrawLine(dc, u"/", RECT{parts[i].rect.right, parts[i].rect.top, parts[i + 1].rect.left, parts[i].rect.bottom}, text);
    }
    SelectObject(dc, old);
}

void Redraw(DatePickerState& state) { InvalidateRect(state.window, nullptr, FALSE); }

void DropCalendar(DatePickerState& state) {
    // Does nothing while a calendar is open or the control is disabled.
    if (state.calendar || !IsWindowEnabled(state.window)) return;
    NotifySimple(state.window, DTN_DROPDOWN);
    // The parent's DTN_DROPDOWN handler may destroy the control or open a calendar, so both are
    // checked again.
    if (!IsWindow(state.window) || state.calendar) return;
    RECT field{};
    GetWindowRect(state.window, &field);
    SIZE size = CalendarSize();
    int screenWidth = GetSystemMetrics(SM_CXSCREEN), screenHeight = GetSystemMetrics(SM_CYSCREEN);
    // Keeps the calendar on screen horizontally: a field at 100 with a 180-wide calendar on a
    // 240-wide screen gives x 60. It opens below the field unless that runs off the bottom and the
    // space above fits it.
    int x = std::clamp(int(field.left), 0, std::max(0, screenWidth - int(size.cx)));
    int y = int(field.bottom);
    if (y + size.cy > screenHeight && field.top - size.cy >= 0) y = int(field.top - size.cy);
    // The calendar opens on the value's month with its day marked. If CreateCalendar fails,
    // state.calendar stays null.
    state.shownYear = state.value.wYear;
    state.shownMonth = state.value.wMonth;
    state.markedDay = state.value.wDay;
    state.calendar = CreateCalendar(state, RECT{x, y, x + size.cx, y + size.cy});
    Redraw(state);
}

// Up or down on the marked part; the day stays within its month.
void StepPart(DatePickerState& state, int delta) {
    if (!state.valid) return;
    SYSTEMTIME date = state.value;
    if (state.part == 0) {
        // The month wraps: 12 + 1 gives 1, and 1 - 1 gives 12, because adding 12 keeps the
        // remainder non-negative for a delta of -1.
        int month = (int(date.wMonth) - 1 + delta + 12) % 12 + 1;
        date.wMonth = WORD(month);
    } else if (state.part == 1) {
        int days = DaysInMonth(date.wYear, date.wMonth);
        // The day wraps within its month: 31 + 1 in a 31-day month gives 1.
        date.wDay = WORD((int(date.wDay) - 1 + delta + days) % days + 1);
    } else {
        // The year clamps rather than wraps.
        date.wYear = WORD(std::clamp(int(date.wYear) + delta, 1601, 9999));
    }
    // A month or year change can leave the day past the month's end: day 31 stepped into a 30-day
    // month becomes 30.
    date.wDay = WORD(std::min<int>(date.wDay, DaysInMonth(date.wYear, date.wMonth)));
    // Goes through UserChangedDate so the parent hears of the change.
    UserChangedDate(state, date, true);
}

void OnKeyDown(DatePickerState& state, UINT key) {
    switch (key) {
    case VK_UP: StepPart(state, 1); break;
    case VK_DOWN: StepPart(state, -1); break;
    // Left and Right stop at the month and the year.
    case VK_LEFT: state.part = std::max(0, state.part - 1); Redraw(state); break;
    case VK_RIGHT: state.part = std::min(2, state.part + 1); Redraw(state); break;
    case VK_SPACE:
        // Space toggles the check and keeps the date under it.
        if (ShowsNone(state)) UserChangedDate(state, state.value, !state.valid);
        break;
    case kF4Key: DropCalendar(state); break;
    default: break;
    }
}

void OnStylusDown(DatePickerState& state, POINT at) {
    // SetFocus runs the focus messages, during which the control may be destroyed. StateUse keeps
    // the state alive, so only the window needs checking.
    if (GetFocus() != state.window) SetFocus(state.window);
    if (!IsWindow(state.window)) return;
    RECT client{};
    GetClientRect(state.window, &client);
    // A tap anywhere left of the text, on the box or its margin, toggles the check and drops no
    // calendar.
    if (ShowsNone(state) && at.x < TextLeft(state, client)) {
        UserChangedDate(state, state.value, !state.valid);
        return;
    }
    // A tap on a part marks it; any tap on the field drops the calendar.
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, FontOf(state.window));
    std::vector<Part> parts = Parts(state, dc, client);
    SelectObject(dc, old);
    DeleteDC(dc);
    // A tap between parts or past the year leaves the marked part unchanged.
    for (size_t i = 0; i < parts.size(); ++i)
        if (at.x >= parts[i].rect.left && at.x < parts[i].rect.right) state.part = int(i);
    DropCalendar(state);
}

LRESULT CALLBACK DatePickerProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The state is created here and starts on today's date. Messages before WM_CREATE find no
    // state and get default handling.
    if (message == WM_CREATE) {
        DatePickerState* state = AttachState<DatePickerState>(window);
        state->window = window;
        state->value = Today();
        return 0;
    }
    DatePickerState* found = StateOf<DatePickerState>(window);
    if (!found) return DefWindowProcW(window, message, wParam, lParam);
    StateUse<DatePickerState> use(found);
    DatePickerState& state = *found;
    switch (message) {
    // Closing here sends DTN_CLOSEUP while the window still exists.
    case WM_DESTROY: CloseCalendar(state); return 0;
    // The state is freed here, or by StateUse when this call returns if an outer call still uses
    // it.
    case WM_NCDESTROY: DetachState<DatePickerState>(window); return 0;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        if (dc) Paint(state, dc);
        EndPaint(window, &paint);
        return 0;
    }
    case WM_ERASEBKGND: return 1;
    // Paint reads the enabled flag and the font each time, so a redraw is all these messages need.
    case WM_ENABLE:
    case WM_SETFONT:
        if (message == WM_SETFONT) DefWindowProcW(window, message, wParam, lParam);
        Redraw(state);
        return 0;
    case WM_SETFOCUS:
        state.hasFocus = true;
        Redraw(state);
        return 0;
    case WM_KILLFOCUS:
        CloseCalendar(state);
        state.hasFocus = false;
        Redraw(state);
        return 0;
    // While the calendar is open, all keys, Enter and Escape among them, come here to be passed
    // on.
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS | (state.calendar ? DLGC_WANTALLKEYS : 0);
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: OnStylusDown(state, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}); return 0;
    case WM_KEYDOWN:
        if (state.calendar) {
            // The calendar's keys: a day, a week, pick, close.
            HWND calendar = state.calendar;
            // The focus stays on the picker, so the calendar gets its keys only from here.
            SendMessageW(calendar, WM_KEYDOWN, wParam, lParam);
            return 0;
        }
        OnKeyDown(state, UINT(wParam));
        return 0;
    case DTM_GETSYSTEMTIME: {
        auto* out = reinterpret_cast<SYSTEMTIME*>(lParam);
        // A null buffer is an error. With no date, GDT_NONE is returned and the buffer is not
        // written.
        if (!out) return LRESULT(GDT_ERROR);
        if (!state.valid) return LRESULT(GDT_NONE);
        *out = state.value;
        return LRESULT(GDT_VALID);
    }
    case DTM_SETSYSTEMTIME: {
        if (wParam == GDT_NONE) {
            // Clearing is refused without DTS_SHOWNONE. The old date is kept, ready for when the
            // check comes back.
            if (!ShowsNone(state)) return FALSE;
            state.valid = false;
            Redraw(state);
            return TRUE;
        }
        auto* in = reinterpret_cast<const SYSTEMTIME*>(lParam);
        if (wParam != GDT_VALID || !in || !IsValidDate(*in)) return FALSE;
        state.value = *in;
        // The day of the week is recomputed and the caller's value is ignored. Unlike a user
        // change, this sends no DTN_DATETIMECHANGE.
        state.value.wDayOfWeek = WORD(DayOfWeek(in->wYear, in->wMonth, in->wDay));
        state.valid = true;
        Redraw(state);
        return TRUE;
    }
    case DTM_GETMONTHCAL: return reinterpret_cast<LRESULT>(state.calendar);
    default: return DefWindowProcW(window, message, wParam, lParam);
    }
}

}  // namespace

int DaysInMonth(int year, int month) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // A month out of range gives 30 instead of indexing past the table.
    if (month < 1 || month > 12) return 30;
    // Gregorian rule: a year divisible by 4 is a leap year, except a century year not divisible by
    // 400.
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return days[month - 1] + (month == 2 && leap ? 1 : 0);
}

int DayOfWeek(int year, int month, int day) {
    static const int offsets[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    // January and February count as months of the previous year, so a leap day falls at that
    // year's end. The result is 0..6 for positive years.
    if (month < 3) year -= 1;
    return (year + year / 4 - year / 100 + year / 400 + offsets[(month - 1) % 12] + day) % 7;
}

bool IsValidDate(const SYSTEMTIME& date) {
    // wDayOfWeek is not checked, because each setter recomputes it.
    return date.wYear >= 1601 && date.wYear <= 30827 && date.wMonth >= 1 && date.wMonth <= 12 && date.wDay >= 1 &&
           date.wDay <= DaysInMonth(date.wYear, date.wMonth) && date.wHour < 24 && date.wMinute < 60 &&
           date.wSecond < 60 && date.wMilliseconds < 1000;
}

void UserChangedDate(DatePickerState& state, const SYSTEMTIME& date, bool valid) {
    // Only year, month, day and the valid flag count. A change in the time of day alone is neither
    // stored nor notified.
    bool same = valid == state.valid && date.wYear == state.value.wYear && date.wMonth == state.value.wMonth &&
                date.wDay == state.value.wDay;
    if (same) return;
    state.value = date;
    state.value.wDayOfWeek = WORD(DayOfWeek(date.wYear, date.wMonth, date.wDay));
    state.valid = valid;
    Redraw(state);
    // The parent is notified after the state and the redraw, so its handler reads the new value.
    // With no date, st stays zeroed.
    NMDATETIMECHANGE change{};
    change.dwFlags = valid ? DWORD(GDT_VALID) : DWORD(GDT_NONE);
    if (valid) change.st = state.value;
    Notify(state.window, DTN_DATETIMECHANGE, &change.nmhdr);
}

void CloseCalendar(DatePickerState& state) {
    if (!state.calendar) return;
    HWND calendar = state.calendar;
    // The field is cleared before ReleaseCapture and DestroyWindow send their messages, so a
    // nested call made meanwhile finds no calendar and returns.
    state.calendar = nullptr;
    if (GetCapture() == calendar) ReleaseCapture();
    DestroyWindow(calendar);
    Redraw(state);
    // DTN_CLOSEUP is sent last, after the calendar window is gone.
    NotifySimple(state.window, DTN_CLOSEUP);
}

void RegisterDateTimePicker() {
    // The default CS_DBLCLKS style makes double taps arrive as WM_LBUTTONDBLCLK, which is handled
    // as a tap. The month calendar class is registered alongside, since DropCalendar needs it.
    RegisterControlClass(DATETIMEPICK_CLASSW, DatePickerProcedure);
    RegisterMonthCalendar();
}

}  // namespace platform::ui::controls

// The date picker's dropped month calendar: a pop-up over the other
// windows with the month and year between two arrows, the days of the week
// and the days in six rows. It holds the stylus while it is open: a tap on
// a day picks it, on an arrow turns the month, anywhere else closes it.
#include <algorithm>
#include <string>

#include "platform/ui/controls/DateTimePickerState.h"

namespace platform::ui::controls {

namespace {

// Runs the date picker's pop-up calendar. The calendar keeps its picker's handle in window slot 0,
// and the picker's state keeps the calendar in `calendar`; PickerOf needs both to agree. Taps,
// drags and keys only move shownYear, shownMonth and markedDay through Show, which repaints. Pick
// turns them into the picker's date and closes. CreateCalendar takes capture last, so every tap
// comes here, and losing capture closes the calendar.
constexpr LPCWSTR kCalendarClass = u"DateDropCalendar";
constexpr int kCellWidth = 20;
constexpr int kCellHeight = 15;
constexpr int kTitleHeight = 18;
constexpr int kWeekdayHeight = 14;

const char16_t* const kMonths[] = {u"January", u"February", u"March",     u"April",   u"May",      u"June",
                                   u"July",    u"August",   u"September", u"October", u"November", u"December"};
const char16_t* const kWeekdays[] = {u"S", u"M", u"T", u"W", u"T", u"F", u"S"};

// Returns null, so the message falls to DefWindowProcW, when the stored picker is no longer a
// window, has no state, or its state names another calendar.
DatePickerState* PickerOf(HWND calendar) {
    HWND picker = reinterpret_cast<HWND>(GetWindowLongPtrW(calendar, 0));
    if (!IsWindow(picker)) return nullptr;
    DatePickerState* state = StateOf<DatePickerState>(picker);
    return state && state->calendar == calendar ? state : nullptr;
}

// Digits are prepended from the lowest, and the do-while gives "0" for zero. Example: 2024 builds
// "4", "24", "024", "2024".
std::u16string Number(int value) {
    std::u16string text;
    do {
        text.insert(text.begin(), char16_t(u'0' + value % 10));
        value /= 10;
    } while (value);
    return text;
}

int FirstColumn(const DatePickerState& state) { return DayOfWeek(state.shownYear, state.shownMonth, 1); }

// Day 1 sits in FirstColumn's cell, and the days run on row by row below the title and weekday
// bands. Example: first column 3 and day 10 give cell 12, so x = 5 * 20 = 100 and y = 18 + 14 + 1
// * 15 = 47.
RECT DayRect(const DatePickerState& state, int day) {
    int cell = FirstColumn(state) + day - 1;
    int x = (cell % 7) * kCellWidth, y = kTitleHeight + kWeekdayHeight + (cell / 7) * kCellHeight;
    return RECT{x, y, x + kCellWidth, y + kCellHeight};
}

void Paint(DatePickerState& state, HWND calendar, HDC dc) {
    RECT client{};
    GetClientRect(calendar, &client);
    FillSolid(dc, client, GetSysColor(COLOR_WINDOW));
    FillSolid(dc, RECT{0, 0, client.right, kTitleHeight}, GetSysColor(COLOR_HIGHLIGHT));
    HGDIOBJ old = SelectObject(dc, FontOf(state.window));
    COLORREF titleInk = GetSysColor(COLOR_HIGHLIGHTTEXT);
    std::u16string title = std::u16string(kMonths[state.shownMonth - 1]) + u" " + Number(state.shownYear);
    DrawLine(dc, title, RECT{kTitleHeight, 0, client.right - kTitleHeight, kTitleHeight}, titleInk, DT_CENTER);
    // The arrows: triangles pointing left and right.
    int cy = kTitleHeight / 2;
    // Each step paints a one-pixel column 2i + 1 pixels tall. The left triangle widens rightwards
    // from a tip at x = 6, and the right one widens leftwards from a tip at client.right - 7.
    for (int i = 0; i < 4; ++i) {
        FillSolid(dc, RECT{6 + i, cy - i, 7 + i, cy + i + 1}, titleInk);
        FillSolid(dc, RECT{client.right - 7 - i, cy - i, client.right - 6 - i, cy + i + 1}, titleInk);
    }
    for (int d = 0; d < 7; ++d)
        DrawLine(dc, kWeekdays[d], RECT{d * kCellWidth, kTitleHeight, (d + 1) * kCellWidth, kTitleHeight + kWeekdayHeight},
                 GetSysColor(COLOR_GRAYTEXT), DT_CENTER);
    FillSolid(dc, RECT{2, kTitleHeight + kWeekdayHeight - 1, client.right - 2, kTitleHeight + kWeekdayHeight},
              GetSysColor(COLOR_BTNSHADOW));
    int days = DaysInMonth(state.shownYear, state.shownMonth);
    for (int day = 1; day <= days; ++day) {
        RECT cell = DayRect(state, day);
        bool marked = day == state.markedDay;
        if (marked) FillSolid(dc, cell, GetSysColor(COLOR_HIGHLIGHT));
        DrawLine(dc, Number(day), cell, marked ? GetSysColor(COLOR_HIGHLIGHTTEXT) : GetSysColor(COLOR_WINDOWTEXT), DT_CENTER);
    }
    SelectObject(dc, old);
}

void Show(DatePickerState& state, HWND calendar, int year, int month, int day) {
    // Whole months forwards or back, within the years a date can have.
    while (month < 1) month += 12, --year;
    while (month > 12) month -= 12, ++year;
    if (year < 1601 || year > 9999) return;
    state.shownYear = year;
    state.shownMonth = month;
    state.markedDay = std::clamp(day, 1, DaysInMonth(year, month));
    InvalidateRect(calendar, nullptr, FALSE);
}

// Moves the marked day, across months when it runs off one.
void MoveDay(DatePickerState& state, HWND calendar, int delta) {
    // Whole months are borrowed until the day falls inside one. Example: 3 March - 7 gives -4, and
    // a 28-day February adds 28 to give the 24th. 28 January + 7 gives 35, and 35 - 31 is 4
    // February.
    int year = state.shownYear, month = state.shownMonth, day = state.markedDay + delta;
    while (day < 1) {
        if (--month < 1) month = 12, --year;
        day += DaysInMonth(year, month);
    }
    while (day > DaysInMonth(year, month)) {
        day -= DaysInMonth(year, month);
        if (++month > 12) month = 1, ++year;
    }
    Show(state, calendar, year, month, day);
}

void Pick(DatePickerState& state) {
    // Starts from the picker's current value, so the fields other than the date keep their values.
    SYSTEMTIME date = state.value;
    date.wYear = WORD(state.shownYear);
    date.wMonth = WORD(state.shownMonth);
    date.wDay = WORD(state.markedDay);
    // The handle is saved first because UserChangedDate may leave the picker destroyed; the
    // calendar is closed only if the picker still exists.
    HWND picker = state.window;
    UserChangedDate(state, date, true);
    if (IsWindow(picker)) CloseCalendar(state);
}

void OnStylus(DatePickerState& state, HWND calendar, UINT message, POINT at) {
    RECT window{};
    GetWindowRect(calendar, &window);
    POINT screen = at;
    ClientToScreen(calendar, &screen);
    // While capture is held, points can lie outside the client, so they are compared in screen
    // coordinates against the window rectangle, border included. Outside it, only a press closes
    // the calendar.
    if (!Contains(window, screen)) {
        if (message == WM_LBUTTONDOWN) CloseCalendar(state);
        return;
    }
    RECT client{};
    GetClientRect(calendar, &client);
    // The title reacts only to a press. Its left kTitleHeight pixels turn back a month and its
    // right ones turn forward; the middle does nothing.
    if (at.y < kTitleHeight) {
        if (message != WM_LBUTTONDOWN) return;
        if (at.x < kTitleHeight) Show(state, calendar, state.shownYear, state.shownMonth - 1, state.markedDay);
        else if (at.x >= client.right - kTitleHeight) Show(state, calendar, state.shownYear, state.shownMonth + 1, state.markedDay);
        return;
    }
    int days = DaysInMonth(state.shownYear, state.shownMonth);
    // Pressing or dragging over a day marks it, and releasing over a day picks it. Grid cells with
    // no day do nothing.
    for (int day = 1; day <= days; ++day) {
        if (!Contains(DayRect(state, day), at)) continue;
        if (day != state.markedDay) {
            state.markedDay = day;
            InvalidateRect(calendar, nullptr, FALSE);
        }
        if (message == WM_LBUTTONUP) Pick(state);
        return;
    }
}

LRESULT CALLBACK CalendarProcedure(HWND calendar, UINT message, WPARAM wParam, LPARAM lParam) {
    DatePickerState* state = PickerOf(calendar);
    if (!state) return DefWindowProcW(calendar, message, wParam, lParam);
    StateUse<DatePickerState> use(state);
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(calendar, &paint);
        if (dc) Paint(*state, calendar, dc);
        EndPaint(calendar, &paint);
        return 0;
    }
    case WM_ERASEBKGND: return 1;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
        // A double tap is treated as a press, so the second tap of a quick pair still turns the
        // month or marks a day.
        OnStylus(*state, calendar, message == WM_LBUTTONDBLCLK ? WM_LBUTTONDOWN : message,
                 POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        return 0;
    case WM_KEYDOWN:
        switch (wParam) {
        case VK_LEFT: MoveDay(*state, calendar, -1); break;
        case VK_RIGHT: MoveDay(*state, calendar, 1); break;
        case VK_UP: MoveDay(*state, calendar, -7); break;
        case VK_DOWN: MoveDay(*state, calendar, 7); break;
        case VK_PRIOR: Show(*state, calendar, state->shownYear, state->shownMonth - 1, state->markedDay); break;
        case VK_NEXT: Show(*state, calendar, state->shownYear, state->shownMonth + 1, state->markedDay); break;
        case VK_RETURN: Pick(*state); break;
        case VK_ESCAPE: CloseCalendar(*state); break;
        default: break;
        }
        return 0;
    case WM_CAPTURECHANGED:
        // lParam is the window gaining capture; any window other than the calendar taking it
        // closes the calendar.
        if (reinterpret_cast<HWND>(lParam) != calendar) CloseCalendar(*state);
        return 0;
    default: return DefWindowProcW(calendar, message, wParam, lParam);
    }
}

}  // namespace

// The extra 2 in each direction covers the one-pixel border that WS_BORDER adds on each side: 7 *
// 20 + 2 = 142 wide, 18 + 14 + 90 + 2 = 124 high.
SIZE CalendarSize() { return SIZE{7 * kCellWidth + 2, kTitleHeight + kWeekdayHeight + 6 * kCellHeight + 2}; }

HWND CreateCalendar(DatePickerState& state, const RECT& at) {
    HWND calendar = CreateWindowExW(WS_EX_TOPMOST | WS_EX_NOACTIVATE, kCalendarClass, u"", WS_POPUP | WS_BORDER, at.left,
                                    at.top, at.right - at.left, at.bottom - at.top, GetParent(state.window), nullptr,
                                    nullptr, nullptr);
    if (!calendar) return nullptr;
    // The slot is written before state.calendar. Messages sent during creation find no picker and
    // go to DefWindowProcW. On failure, state.calendar is left unchanged.
    SetWindowLongPtrW(calendar, 0, reinterpret_cast<LONG_PTR>(state.window));
    state.calendar = calendar;
    ShowWindow(calendar, SW_SHOWNA);
    // Capture comes only once PickerOf can find the state.
    SetCapture(calendar);
    return calendar;
}

void RegisterMonthCalendar() { RegisterControlClass(kCalendarClass, CalendarProcedure, 0); }

}  // namespace platform::ui::controls

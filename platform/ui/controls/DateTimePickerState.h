// Inside the platform layer: the date picker's private state and the
// calendar arithmetic its field (DateTimePicker.cpp) shares with its
// dropped month calendar (MonthCalendar.cpp).
#pragma once

#include "platform/ui/controls/ControlSupport.h"

namespace platform::ui::controls {

struct DatePickerState {
    StateLife life;
    HWND window = nullptr;
    SYSTEMTIME value{};
    bool valid = true;  // false: "no date" (DTS_SHOWNONE unchecked)
    int part = 1;       // the field the keys change: 0 month, 1 day, 2 year
    bool hasFocus = false;
    HWND calendar = nullptr;  // the dropped month calendar
    int shownYear = 0;        // the month the calendar shows
    int shownMonth = 0;
    int markedDay = 0;        // the day the calendar marks
};

int DaysInMonth(int year, int month);
int DayOfWeek(int year, int month, int day);  // 0 Sunday
bool IsValidDate(const SYSTEMTIME& date);

// A change the user made: the new value is kept and DTN_DATETIMECHANGE sent.
void UserChangedDate(DatePickerState& state, const SYSTEMTIME& date, bool valid);
void CloseCalendar(DatePickerState& state);

// The dropped calendar (MonthCalendar.cpp).
SIZE CalendarSize();
HWND CreateCalendar(DatePickerState& state, const RECT& screenRect);
void RegisterMonthCalendar();

}  // namespace platform::ui::controls

/*
 * Tests the date picker control on the shared host: setting and reading dates by message, changing
 * them by taps and keys with the DTN_ notifications the host logs, and drawing against golden
 * images. MakePicker sets the starting date and clears the log, so each test sees only the
 * notifications its own actions cause. TapDay finds a day's cell in the dropped month calendar
 * from the weekday of the 1st. Value reads the date back as text for comparison.
 */
#include <functional>
#include <string>
#include <vector>

#include "ControlHost.h"
#include "GoldenImage.h"

namespace {

using Log = std::vector<std::string>;

SYSTEMTIME Date(int year, int month, int day) {
    // Only year, month and day are set; the weekday and time fields stay zero.
    SYSTEMTIME date{};
    date.wYear = WORD(year);
    date.wMonth = WORD(month);
    date.wDay = WORD(day);
    return date;
}

class DatePickerTest : public ControlTest {
protected:
    HWND MakePicker(DWORD style, SYSTEMTIME date) {
        HWND picker = MakeControl(DATETIMEPICK_CLASSW, style | WS_TABSTOP, 10, 10, 120, 20, 800);
        // EXPECT rather than ASSERT, since gtest's ASSERT macros can only be used in functions
        // returning void.
        EXPECT_TRUE(SendMessageW(picker, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&date)));
        DeviceRunUntilIdle();
        Take();
        return picker;
    }
    // Taps day `day` of the month the dropped calendar shows.
    void TapDay(HWND picker, int year, int month, int day) {
        HWND calendar = reinterpret_cast<HWND>(SendMessageW(picker, DTM_GETMONTHCAL, 0, 0));
        ASSERT_NE(calendar, nullptr);
        SYSTEMTIME first = Date(year, month, 1);
        // Day of the week of the first: Sakamoto's rule, as a test's own check.
        static const int offsets[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
        // The rule counts January and February as months of the previous year.
        int y = month < 3 ? year - 1 : year;
        // Yields 0 for Sunday; e.g. March 2024: 2024 + 506 - 20 + 5 + offset 2 + 1 = 2518, and
        // 2518 % 7 = 5, a Friday.
        int column = (y + y / 4 - y / 100 + y / 400 + offsets[first.wMonth - 1] + 1) % 7;
        int cell = column + day - 1;
        // Cells are 20 pixels wide and 15 high, counted from the first row's Sunday; e.g. March 15
        // 2024 is cell 5 + 14 = 19, column 5 and row 2, giving (110, 69) in the calendar's client
        // area.
        POINT at{(cell % 7) * 20 + 10, 18 + 14 + (cell / 7) * 15 + 7};
        ClientToScreen(calendar, &at);
        DeviceTap(at.x, at.y);
        DeviceRunUntilIdle();
    }
    static std::string Value(HWND picker) {
        SYSTEMTIME date{};
        LRESULT kind = SendMessageW(picker, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&date));
        // A picker with no date reads as "none"; months and days print without leading zeros.
        if (kind == LRESULT(GDT_NONE)) return "none";
        return std::to_string(date.wYear) + "-" + std::to_string(date.wMonth) + "-" + std::to_string(date.wDay);
    }
};

TEST_F(DatePickerTest, SettingAndGettingTheDate) {
    HWND picker = MakePicker(0, Date(2026, 12, 14));
    EXPECT_EQ(Value(picker), "2026-12-14");
    SYSTEMTIME date{};
    SendMessageW(picker, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&date));
    EXPECT_EQ(date.wDayOfWeek, 1);  // a Monday
    struct Case {
        const char* what;
        WPARAM kind;
        SYSTEMTIME date;
        BOOL accepted;
    };
    const Case cases[] = {
        {"leap day", GDT_VALID, Date(2024, 2, 29), TRUE},
        {"no leap day", GDT_VALID, Date(2023, 2, 29), FALSE},
        {"month 13", GDT_VALID, Date(2024, 13, 1), FALSE},
        {"day 0", GDT_VALID, Date(2024, 1, 0), FALSE},
        {"before 1601", GDT_VALID, Date(1500, 1, 1), FALSE},
        {"no date without DTS_SHOWNONE", GDT_NONE, Date(2024, 1, 1), FALSE},
        {"unknown kind", 7, Date(2024, 1, 1), FALSE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SendMessageW(picker, DTM_SETSYSTEMTIME, c.kind, reinterpret_cast<LPARAM>(&c.date)), c.accepted) << c.what;
    // Only the leap day was accepted; each refused set left it in place.
    EXPECT_EQ(Value(picker), "2024-2-29");
    EXPECT_FALSE(SendMessageW(picker, DTM_SETSYSTEMTIME, GDT_VALID, 0));
    // A null buffer makes the get fail with GDT_ERROR.
    EXPECT_EQ(SendMessageW(picker, DTM_GETSYSTEMTIME, 0, 0), LRESULT(GDT_ERROR));
    HWND none = MakePicker(DTS_SHOWNONE, Date(2000, 1, 1));
    EXPECT_TRUE(SendMessageW(none, DTM_SETSYSTEMTIME, GDT_NONE, 0));
    EXPECT_EQ(Value(none), "none");
    EXPECT_EQ(Take(), Log{});  // a program's own change is not notified
}

TEST_F(DatePickerTest, TapsAndKeysChangeTheDateWithNotifications) {
    HWND picker = MakePicker(DTS_SHOWNONE, Date(2024, 2, 28));
    struct Step {
        const char* what;
        std::function<void()> act;
        Log expected;
        std::string value;
    };
    const Step steps[] = {
        {"tap the check box", [&] { Tap(picker, 8, 10); }, {"DTN_DATETIMECHANGE none"}, "none"},
        {"keys do nothing without a date", [&] { Key(VK_UP); }, {}, "none"},
        {"space checks it", [&] { Key(VK_SPACE); }, {"DTN_DATETIMECHANGE 2024-2-28"}, "2024-2-28"},
        {"up steps the day", [&] { Key(VK_UP); }, {"DTN_DATETIMECHANGE 2024-2-29"}, "2024-2-29"},
        {"and wraps within the month", [&] { Key(VK_UP); }, {"DTN_DATETIMECHANGE 2024-2-1"}, "2024-2-1"},
        {"left to the month, up", [&] { Key(VK_LEFT); Key(VK_UP); }, {"DTN_DATETIMECHANGE 2024-3-1"}, "2024-3-1"},
        {"tap the date drops the calendar", [&] { Tap(picker, 60, 10); }, {"DTN_DROPDOWN"}, "2024-3-1"},
        {"tap a day picks it", [&] { TapDay(picker, 2024, 3, 15); },
         {"DTN_DATETIMECHANGE 2024-3-15", "DTN_CLOSEUP"}, "2024-3-15"},
        {"F4, next month, next day, enter", [&] {
             // F4 drops the calendar; PageDown moves a month (March 15 to April 15), right moves a
             // day, and enter takes April 16.
             Key(0x73);
             Key(VK_NEXT);
             Key(VK_RIGHT);
             Key(VK_RETURN);
         },
         {"DTN_DROPDOWN", "DTN_DATETIMECHANGE 2024-4-16", "DTN_CLOSEUP"}, "2024-4-16"},
        {"escape closes without a change", [&] {
             Key(0x73);
             Key(VK_DOWN);
             Key(VK_ESCAPE);
         },
         {"DTN_DROPDOWN", "DTN_CLOSEUP"}, "2024-4-16"},
        {"a tap outside closes it", [&] {
             Key(0x73);
             DeviceTap(230, 310);
             DeviceRunUntilIdle();
         },
         {"DTN_DROPDOWN", "DTN_CLOSEUP"}, "2024-4-16"},
        {"a week back across the month", [&] {
             // The program's own set sends no notification, so this step's log starts at
             // DTN_DROPDOWN; up in the calendar moves back a week, from May 3 to April 26.
             SYSTEMTIME date = Date(2024, 5, 3);
             SendMessageW(picker, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&date));
             Key(0x73);
             Key(VK_UP);
             Key(VK_RETURN);
         },
         {"DTN_DROPDOWN", "DTN_DATETIMECHANGE 2024-4-26", "DTN_CLOSEUP"}, "2024-4-26"},
    };
    for (const Step& step : steps) {
        step.act();
        EXPECT_EQ(Take(), step.expected) << step.what;
        EXPECT_EQ(Value(picker), step.value) << step.what;
    }
    // No capture remains after the calendar has closed.
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(DatePickerTest, DrawsTheFieldAndTheMonthCalendar) {
    HWND picker = MakePicker(DTS_SHOWNONE, Date(2026, 12, 14));
    ExpectWindowMatchesGolden(picker, "datepicker_field");
    SetFocus(picker);
    Key(0x73);
    // The calendar is fetched only after F4 has dropped it.
    HWND calendar = reinterpret_cast<HWND>(SendMessageW(picker, DTM_GETMONTHCAL, 0, 0));
    ASSERT_NE(calendar, nullptr);
    ExpectWindowMatchesGolden(calendar, "datepicker_calendar");
}

}  // namespace

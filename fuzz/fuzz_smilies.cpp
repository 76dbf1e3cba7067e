// The chat's smiley matching fed any message text (UTF-16 units from the
// input): it never reads past the text, and the items it makes always give
// the text back (codes for pictures, characters as they were, carriage
// returns left out).
#include <cstdint>
#include <string>
#include <vector>

#include "app/CSmileyTable.h"
#include "app/ProgramFolder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 16) return 0;
    static CSmileyTable* animated = [] {
        auto* table = new CSmileyTable();
        table->Build(CSettings::SmileyMode::Animated, zavo::ProgramFolder());
        return table;
    }();
    static CSmileyTable* still = [] {
        auto* table = new CSmileyTable();
        table->Build(CSettings::SmileyMode::Still, zavo::ProgramFolder());
        return table;
    }();
    std::vector<WCHAR> units;
    for (size_t i = 0; i + 1 < size; i += 2) {
        WCHAR unit = WCHAR(data[i] | (data[i + 1] << 8));
        if (unit == 0) break;
        units.push_back(unit);
    }
    std::u16string expected;
    for (WCHAR unit : units) {
        if (unit == 13) continue;
        if (unit == 10) expected += u"\r\n";
        else expected += unit;
    }
    units.push_back(0);
    CString text(units.data());
    for (CSmileyTable* table : {animated, still}) {
        int pictures = 0;
        CItems items = table->Parse(text, &pictures);
        CString back = items.GetText();
        if (std::u16string(static_cast<const WCHAR*>(back)) != expected) __builtin_trap();
        if (pictures < 0 || size_t(pictures) > items.size()) __builtin_trap();
    }
    return 0;
}

/*
 * Implements the owning item sequence. Building from text makes one character item per code unit.
 * Copying clones each item by its kind, and JoinSurrogates links surrogate halves once the items
 * are in place. Assignment, the destructor and Delete all delete items before dropping them.
 */
#include "controls/CItems.h"

#include "controls/CCharItem.h"
#include "controls/CGIFItem.h"

CItems::CItems(const CString& text) {
    const WCHAR* units = text;
    // The loop stops at the first zero unit, so the text is read as null-terminated.
    for (int i = 0; units[i]; ++i)
        if (units[i] != 13) push_back(new CCharItem(units[i]));
    JoinSurrogates();
}

CItems::CItems(const CItems& other) : std::vector<CItem*>() {
    *this = other;
}

CItems& CItems::operator=(const CItems& other) {
    if (this == &other) return *this;
    DeleteAll();
    reserve(other.size());
    for (CItem* item : other) {
        // Items of any other kind are not copied, so a copy can be shorter than its source.
        if (item->GetKind() == ItemKind::Character)
            push_back(new CCharItem(*static_cast<CCharItem*>(item)));
        else if (item->GetKind() == ItemKind::Picture)
            push_back(new CGIFItem(*static_cast<CGIFItem*>(item)));
    }
    return *this;
}

CItems::~CItems() {
    DeleteAll();
}

void CItems::DeleteAll() {
    for (CItem* item : *this) delete item;
    clear();
}

CItems::iterator CItems::Delete(iterator position) {
    delete *position;
    return erase(position);
}

int CItems::GetDistanceToDelimiter(iterator from, HDC dc) {
    if (from == end()) return 0;
    if ((*from)->IsDelimiter()) return (*from)->GetSize(dc).cx;
    int width = 0;
    for (iterator it = from; it != end() && !(*it)->IsDelimiter(); ++it) width += (*it)->GetSize(dc).cx;
    return width;
}

CString CItems::GetText() const {
    CString text;
    for (CItem* item : *this) text += item->GetText();
    return text;
}

void CItems::JoinSurrogates() {
    auto character = [this](size_t i) -> CCharItem* {
        CItem* item = (*this)[i];
        return item->GetKind() == ItemKind::Character ? static_cast<CCharItem*>(item) : nullptr;
    };
    for (size_t i = 0; i < size(); ++i) {
        CCharItem* item = character(i);
        if (!item) continue;
        // Flags are reset first so a rerun after edits leaves no stale pairs. For example, with
        // units D83D then DE00, at i=1 the low unit finds a high one before it: item 0 gets
        // partner DE00 and item 1 is marked second half.
        item->SetPartner(0);
        item->SetSecondHalf(false);
        WCHAR unit = item->GetChar();
        CCharItem* before = i > 0 ? character(i - 1) : nullptr;
        if (unit >= 0xDC00 && unit <= 0xDFFF && before && before->GetChar() >= 0xD800 && before->GetChar() <= 0xDBFF) {
            before->SetPartner(unit);
            item->SetSecondHalf(true);
        }
    }
}

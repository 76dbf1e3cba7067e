// Layout, caching and drawing of one item of the rich list view.
#include <algorithm>
#include <cstring>
#include <map>
#include <tuple>

#include "controls/CCharItem.h"
#include "controls/CListView.h"

namespace {

// An item taller than this is drawn straight onto the window each time
// instead of being kept as a bitmap (a long history entry would need an
// enormous one).
constexpr int kMaxCachedHeight = 4096;

// Fonts by description, made once per process: items are laid out far more
// often than fonts change.
HFONT FontFor(const LOGFONTW& font) {
    // Allocated once and never freed, so handles live for the whole process; the key holds only
    // height, weight, italic and face name, so descriptions that differ only in other fields share
    // the first handle made.
    static auto* fonts = new std::map<std::tuple<LONG, LONG, BYTE, std::u16string>, HFONT>();
    auto key = std::make_tuple(font.lfHeight, font.lfWeight, font.lfItalic, std::u16string(font.lfFaceName));
    auto found = fonts->find(key);
    if (found != fonts->end()) return found->second;
    HFONT handle = CreateFontIndirectW(&font);
    fonts->emplace(key, handle);
    return handle;
}

// Only a character item with code 10 counts; other control characters are laid out as ordinary
// items.
bool IsLineFeed(CItem* item) {
    return item->GetKind() == ItemKind::Character && static_cast<CCharItem*>(item)->GetChar() == 10;
}

// A picture drawn over the bitmap on each paint (not one shown as its code).
CGIFItem* LivePicture(CItem* item) {
    if (item->GetKind() != ItemKind::Picture) return nullptr;
    auto* picture = static_cast<CGIFItem*>(item);
    return picture->GetShowAsText() ? nullptr : picture;
}

}  // namespace

// Only the elements are copied: the copy starts with no bitmap and width 0, so it lays out on its
// first render and never shares a handle that both destructors would delete.
CListView::CLVItem::CLVItem(const CLVItem& other) : m_elements(other.m_elements) {}

CListView::CLVItem& CListView::CLVItem::operator=(const CLVItem& other) {
    if (this != &other) {
        Invalidate();
        m_elements = other.m_elements;
    }
    return *this;
}

// The bitmap handle moves over; the source keeps none and has width 0, so its destructor deletes
// nothing and it lays out afresh if reused.
CListView::CLVItem::CLVItem(CLVItem&& other) noexcept
    : m_elements(std::move(other.m_elements)),
      m_bitmap(other.m_bitmap),
      m_width(other.m_width),
      m_height(other.m_height),
      m_rowHeights(std::move(other.m_rowHeights)),
      m_rowCounts(std::move(other.m_rowCounts)),
      m_pictures(std::move(other.m_pictures)),
      m_rendered(other.m_rendered) {
    other.m_bitmap = nullptr;
    other.m_width = 0;
    other.m_rendered = false;
}

CListView::CLVItem& CListView::CLVItem::operator=(CLVItem&& other) noexcept {
    if (this != &other) {
        Invalidate();
        m_elements = std::move(other.m_elements);
        std::swap(m_bitmap, other.m_bitmap);
        m_width = other.m_width;
        m_height = other.m_height;
        m_rowHeights = std::move(other.m_rowHeights);
        m_rowCounts = std::move(other.m_rowCounts);
        m_pictures = std::move(other.m_pictures);
        m_rendered = other.m_rendered;
        other.m_width = 0;
        other.m_rendered = false;
    }
    return *this;
}

CListView::CLVItem::~CLVItem() {
    if (m_bitmap) DeleteObject(m_bitmap);
}

void CListView::CLVItem::Invalidate() {
    if (m_bitmap) DeleteObject(m_bitmap);
    m_bitmap = nullptr;
    m_rendered = false;
    m_width = 0;
}

// Rows fill greedily from x = 2 up to width - 4. The x position, row height and count carry across
// elements, so a row can mix fonts, but a word is measured only to the end of its element.
// Example: width 100 gives usable 96; after a 60-wide word and a 5-wide space x is 67, so a
// 40-wide word (67 + 40 = 107 > 96) starts a new row.
void CListView::CLVItem::CalcSizes(HDC dc, int width) {
    if (width == m_width) return;
    if (m_bitmap) DeleteObject(m_bitmap);
    m_bitmap = nullptr;
    m_rendered = false;
    m_width = width;
    m_height = 0;
    m_rowHeights.clear();
    m_rowCounts.clear();
    m_pictures.clear();

    const int usable = width - 4;
    int x = 2, rowHeight = 0, count = 0;
    auto endRow = [&] {
        m_height += rowHeight;
        m_rowHeights.push_back(rowHeight);
        m_rowCounts.push_back(count);
        x = 2;
        rowHeight = 0;
        count = 0;
    };
    std::vector<SIZE> sizes;
    std::vector<char> delimiters;
    for (CLVItemElement& element : m_elements) {
        HGDIOBJ old = SelectObject(dc, FontFor(element.font));
        TEXTMETRICW metrics{};
        GetTextMetricsW(dc, &metrics);
        const size_t n = element.items.size();
        sizes.resize(n);
        delimiters.resize(n);
        for (size_t i = 0; i < n; ++i) {
            sizes[i] = element.items[i]->GetSize(dc);
            delimiters[i] = element.items[i]->IsDelimiter() ? 1 : 0;
        }
        bool wordStart = true;
        for (size_t i = 0; i < n; ++i) {
            CItem* item = element.items[i];
            // A row never ends empty: a word or picture wider than the row
            // takes a row of its own and breaks between characters.
            if (wordStart) {
                int word = 0;
                if (delimiters[i])
                    word = sizes[i].cx;
                else
                    for (size_t j = i; j < n && !delimiters[j]; ++j) word += sizes[j].cx;
                // A delimiter counts as a word of its own width; a word on an empty row stays
                // where it is and is broken per item by the next check.
                if (x + word > usable && count > 0) endRow();
            }
            bool lineFeed = IsLineFeed(item);
            // A line feed ends the row before itself and becomes the next row's first item; at the
            // start of a row it breaks nothing.
            if ((lineFeed || x + sizes[i].cx > usable) && count > 0) endRow();
            // Offsets are the row's top-left (m_height sums the finished rows), so pictures sit
            // top-aligned.
            if (CGIFItem* picture = LivePicture(item)) m_pictures[picture] = POINT{x, m_height};
            x += sizes[i].cx;
            // An empty line keeps the height of a line of its font.
            rowHeight = std::max<int>({rowHeight, int(sizes[i].cy), lineFeed ? int(metrics.tmHeight) : 0});
            ++count;
            wordStart = delimiters[i] != 0;
        }
        SelectObject(dc, old);
    }
    // The gap joins the last row, so an item with no elements still gets one row of height 5.
    rowHeight += 5;  // every item ends with a small gap
    endRow();
}

void CListView::CLVItem::PaintText(HDC dc, POINT origin) {
    SetBkMode(dc, TRANSPARENT);
    size_t row = 0;
    int inRow = 0, x = 2, y = 0;
    for (CLVItemElement& element : m_elements) {
        HGDIOBJ old = SelectObject(dc, FontFor(element.font));
        SetTextColor(dc, element.colour);
        for (CItem* item : element.items) {
            // Rows advance by the counts CalcSizes stored rather than by measuring, so the
            // elements must not have changed since the layout.
            while (row < m_rowCounts.size() && inRow >= m_rowCounts[row]) {
                y += m_rowHeights[row];
                ++row;
                inRow = 0;
                x = 2;
            }
            SIZE size = item->GetSize(dc);
            // Pictures are left to Draw, which paints them over the text each time; line feeds
            // paint nothing.
            if (!LivePicture(item) && !IsLineFeed(item)) item->Draw(nullptr, dc, POINT{origin.x + x, origin.y + y});
            x += size.cx;
            ++inRow;
        }
        SelectObject(dc, old);
    }
}

// The item counts as rendered even without a bitmap (empty, taller than kMaxCachedHeight, or
// creation failed), so NeedsRender turns false and Draw paints the text straight onto the target.
void CListView::CLVItem::Render(HDC dc, int width) {
    CalcSizes(dc, width);
    if (m_bitmap) DeleteObject(m_bitmap);
    m_bitmap = nullptr;
    m_rendered = true;
    if (m_height <= 0 || m_height > kMaxCachedHeight) return;
    m_bitmap = CreateCompatibleBitmap(dc, width, m_height);
    if (!m_bitmap) return;
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(memory, m_bitmap);
    RECT all{0, 0, width, m_height};
    FillRect(memory, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    PaintText(memory, POINT{0, 0});
    // Deselect before DeleteDC: GDI lets a bitmap sit in only one DC at a time, and Draw needs it
    // later.
    SelectObject(memory, old);
    DeleteDC(memory);
}

void CListView::CLVItem::Draw(HDC dc, POINT at) {
    if (m_bitmap)
        TransparentImage(dc, at.x, at.y, m_width, m_height, m_bitmap, 0, 0, m_width, m_height, 0xFFFFFFFFu);
    else
        PaintText(dc, at);
    for (auto& [picture, offset] : m_pictures) picture->Draw(nullptr, dc, POINT{at.x + offset.x, at.y + offset.y});
}

bool CListView::CLVItem::NeedsRender(int width) const {
    return m_width != width || !m_rendered;
}

/*
 * Lays out a smiley either as its picture, sized and drawn through the wrapped CGIFImage, or, in
 * show-as-text mode, as its code, measured and drawn with the device context's current font.
 */
#include "controls/CGIFItem.h"

CGIFItem::CGIFItem() : CItem(ItemKind::Picture) {}

CGIFItem::CGIFItem(const CGIFItem& other)
    : CItem(ItemKind::Picture), m_image(other.m_image), m_text(other.m_text), m_showAsText(other.m_showAsText) {}

CGIFItem& CGIFItem::operator=(const CGIFItem& other) {
    if (this != &other) {
        m_image = other.m_image;
        m_text = other.m_text;
        m_showAsText = other.m_showAsText;
    }
    return *this;
}

SIZE CGIFItem::GetSize(HDC dc) {
    if (!m_showAsText) return m_image.GetSize();
    SIZE size{0, 0};
    GetTextExtentPoint32W(dc, m_text, m_text.GetLength(), &size);
    return size;
}

SIZE CGIFItem::Draw(HWND window, HDC dc, POINT at) {
    SIZE size = GetSize(dc);
    if (m_showAsText) {
        ExtTextOutW(dc, at.x, at.y, 0, nullptr, m_text, UINT(m_text.GetLength()), nullptr);
        return size;
    }
    // CGIFImage::Draw places the picture at its stored position, so that position is set first.
    m_image.SetPos(at.x, at.y);
    RECT clip{at.x, at.y, at.x + size.cx, at.y + size.cy};
    m_image.Draw(dc, window, clip);
    return size;
}

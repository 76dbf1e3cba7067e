// A picture in rich text (a smiley), with the text code it stands for. In
// show-as-text mode it is measured and drawn as its code.
#pragma once

#include "controls/CGIFImage.h"
#include "controls/CItem.h"

class CGIFItem : public CItem {
public:
    CGIFItem();
    // The copy loads the same path (so it shares the decoded file) and
    // animates on its own once shown.
    CGIFItem(const CGIFItem& other);
    CGIFItem& operator=(const CGIFItem& other);

    // Loads the picture; 0 when the file is no readable GIF.
    int Load(const WCHAR* path) { return m_image.Load(path); }
    void SetText(const CString& text) { m_text = text; }
    void SetShowAsText(int showAsText) { m_showAsText = showAsText; }
    int GetShowAsText() const { return m_showAsText; }
    CGIFImage& GetImage() { return m_image; }

    SIZE Draw(HWND window, HDC dc, POINT at) override;
    SIZE GetSize(HDC dc) override;
    int IsDelimiter() override { return 1; }  // a line may break after every picture
    CString GetText() override { return m_text; }

private:
    CGIFImage m_image;
    CString m_text;
    int m_showAsText = 0;
};

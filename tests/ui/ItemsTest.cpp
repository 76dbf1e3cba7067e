// Inline items: characters and pictures, their text, sizes and the word
// classes that line breaking follows.
#include "UiTestSupport.h"
#include "controls/CCharItem.h"
#include "controls/CGIFItem.h"
#include "controls/CItems.h"
#include "controls/WordCharacters.h"

namespace {

// The fixture holds a memory DC with the test font selected, so item sizes and the Extent
// references use the same font.
class Items : public DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        m_dc = CreateCompatibleDC(nullptr);
        m_font = CreateFontIndirectW(&m_logFont);
        // The previous object is kept so that TearDown can select it back before deleting the
        // font.
        m_old = SelectObject(m_dc, m_font);
    }
    void TearDown() override {
        SelectObject(m_dc, m_old);
        DeleteObject(m_font);
        DeleteDC(m_dc);
        DeviceTest::TearDown();
    }
    // Returns the pixel width of `text` in the fixture's font. Every measured item width is
    // compared against this.
    int Extent(const char16_t* text) {
        SIZE size{};
        GetTextExtentPoint32W(m_dc, text, int(std::char_traits<char16_t>::length(text)), &size);
        return size.cx;
    }

    LOGFONTW m_logFont = TestFont();
    HDC m_dc = nullptr;
    HFONT m_font = nullptr;
    HGDIOBJ m_old = nullptr;
};

std::u16string Text(const CString& s) {
    return std::u16string(static_cast<const WCHAR*>(s));
}

}  // namespace

TEST_F(Items, TextRoundTripsWithoutCarriageReturns) {
    // The pair "\r\n" becomes a single '\n' item, so 4 units give 3 items. GetText writes "\r\n"
    // back, and the line feed item has zero width.
    CItems items(CString(u"a\r\nb"));
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(static_cast<CCharItem*>(items[0])->GetChar(), u'a');
    EXPECT_EQ(static_cast<CCharItem*>(items[1])->GetChar(), u'\n');
    EXPECT_EQ(static_cast<CCharItem*>(items[2])->GetChar(), u'b');
    EXPECT_EQ(Text(items.GetText()), u"a\r\nb");
    EXPECT_EQ(items[1]->GetSize(m_dc).cx, 0);
}

TEST_F(Items, WordCharactersOfEveryScript) {
    struct Case {
        char16_t unit;
        bool word;
    };
    for (Case c : {Case{u'a', true}, Case{u'Z', true}, Case{u'7', true}, Case{u'ж', true}, Case{u'Ё', true},
                   Case{u'λ', true}, Case{u'ש', true}, Case{u'中', true}, Case{u'é', true}, Case{u'\u0301', true},
                   Case{u' ', false}, Case{u',', false}, Case{u'!', false}, Case{u'\n', false}, Case{u'-', false},
                   Case{u'\u00A0', false}, Case{u'\u2014', false}}) {
        // The free function and CCharItem must agree: a word character is exactly one that is not
        // a delimiter. A combining accent counts as part of a word, while the no-break space and
        // the em dash do not.
        EXPECT_EQ(IsWordCharacter(c.unit), c.word) << int(c.unit);
        EXPECT_EQ(CCharItem(c.unit).IsDelimiter() == 0, c.word) << int(c.unit);
    }
    CGIFItem picture;
    // A picture item is a delimiter.
    EXPECT_NE(picture.IsDelimiter(), 0);
}

TEST_F(Items, DistanceToDelimiterMeasuresOneWord) {
    CItems items(CString(u"hello world"));
    // From a word's start, the distance covers the word up to its delimiter. At index 5 the space
    // is itself the delimiter and measures alone. Index 6 starts "world".
    EXPECT_EQ(items.GetDistanceToDelimiter(items.begin(), m_dc), Extent(u"hello"));
    EXPECT_EQ(items.GetDistanceToDelimiter(items.begin() + 5, m_dc), Extent(u" "));
    EXPECT_EQ(items.GetDistanceToDelimiter(items.begin() + 6, m_dc), Extent(u"world"));
    CItems russian(CString(u"привет мир"));
    EXPECT_EQ(russian.GetDistanceToDelimiter(russian.begin(), m_dc), Extent(u"привет"));
}

TEST_F(Items, SurrogatePairMeasuresAsOneCharacter) {
    // The emoji is a surrogate pair, stored as two items. The first measures as the whole
    // character and the second has zero width. Neither is a delimiter, so the pair stays inside a
    // word.
    CItems items(CString(u"a\U0001F600b"));
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[1]->GetSize(m_dc).cx, Extent(u"\U0001F600"));
    EXPECT_EQ(items[2]->GetSize(m_dc).cx, 0);
    EXPECT_EQ(items[1]->IsDelimiter(), 0);
    EXPECT_EQ(items[2]->IsDelimiter(), 0);
    EXPECT_EQ(Text(items.GetText()), u"a\U0001F600b");
}

TEST_F(Items, PictureItemsCopyWithoutReadingTheFileAgain) {
    CItems items(CString(u"hi "));
    auto* picture = new CGIFItem();
    ASSERT_EQ(picture->Load(CorpusGif("anim_delays").c_str()), 1);
    picture->SetText(CString(u":-)"));
    items.push_back(picture);
    // The file read count is taken before copying; the copy must not raise it.
    int reads = CGIFImage::GetFileReadCount();

    CItems copy(items);
    ASSERT_EQ(copy.size(), 4u);
    auto* copied = static_cast<CGIFItem*>(copy[3]);
    EXPECT_EQ(CGIFImage::GetFileReadCount(), reads);
    const COLORREF *a = nullptr, *b = nullptr;
    COLORREF key = 0;
    ASSERT_TRUE(picture->GetImage().GetFramePixels(1, a, key));
    ASSERT_TRUE(copied->GetImage().GetFramePixels(1, b, key));
    // Both items return the same frame pointer, so the copy shares the frames already decoded.
    EXPECT_EQ(a, b);  // the same decoded frames
    EXPECT_EQ(Text(copy.GetText()), u"hi :-)");
    // The copy measures as its picture, 4 pixels wide for this file.
    EXPECT_EQ(copied->GetSize(m_dc).cx, 4);

    // Shown as text, the picture measures as its code.
    copied->SetShowAsText(1);
    EXPECT_EQ(copied->GetSize(m_dc).cx, Extent(u":-)"));
}

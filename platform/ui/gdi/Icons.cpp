// Icons (pictures with transparency) and image lists.
#include <algorithm>
#include <utility>

#include "platform/ui/gdi/DcAccess.h"

using namespace platform::ui;

// Rejects a side of zero, a negative side, a side over 1024 or null pixels with
// ERROR_INVALID_PARAMETER. Otherwise it copies width * height pixels from the caller's buffer, so
// that buffer must hold that many 0xAARRGGBB values.
HICON CreateIconFromPixels(int width, int height, const DWORD* pixels) {
    if (width <= 0 || height <= 0 || width > 1024 || height > 1024 || !pixels) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto icon = std::make_shared<IconObject>();
    icon->picture.width = width;
    icon->picture.height = height;
    icon->picture.pixels.assign(pixels, pixels + size_t(width) * height);
    return static_cast<HICON>(RegisterGdiObject(icon));
}

// Looking the handle up as an IconObject first refuses a live handle of another kind, so
// DestroyIcon cannot unregister a brush or a bitmap by mistake.
BOOL DestroyIcon(HICON icon) {
    if (!LookupGdi<IconObject>(icon)) return FALSE;
    return UnregisterGdiObject(icon) ? TRUE : FALSE;
}

// The last three arguments are ignored. A width or height of zero or less means the icon's own
// size, and any other size is scaled by nearest pixel. (x, y) are logical and are moved by the
// context's origin onto the surface.
BOOL DrawIconEx(HDC dc, int x, int y, HICON icon, int width, int height, UINT, HBRUSH, UINT) {
    auto object = LookupGdi<IconObject>(icon);
    DcAccess access(dc);
    if (!object || !access) return FALSE;
    const Surface& picture = object->picture;
    BlendPixels(access.surface(), access->clip, x + access->origin.x, y + access->origin.y,
                width > 0 ? width : picture.width, height > 0 ? height : picture.height, picture);
    return TRUE;
}

BOOL DrawIcon(HDC dc, int x, int y, HICON icon) { return DrawIconEx(dc, x, y, icon, 0, 0, 0, nullptr, DI_NORMAL); }

// Each side must be 1 to 256. The two growth counts are ignored, and ILC_MASK is the only flag
// that is read.
HIMAGELIST ImageList_Create(int width, int height, UINT flags, int, int) {
    if (width <= 0 || height <= 0 || width > 256 || height > 256) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto list = std::make_shared<ImageListObject>();
    list->width = width;
    list->height = height;
    list->masked = (flags & ILC_MASK) != 0;
    return static_cast<HIMAGELIST>(RegisterGdiObject(list));
}

// Uses the same kind check before unregistering as DestroyIcon.
BOOL ImageList_Destroy(HIMAGELIST list) {
    if (!LookupGdi<ImageListObject>(list)) return FALSE;
    return UnregisterGdiObject(list) ? TRUE : FALSE;
}

namespace {

// Cuts a bitmap into pictures of the list's size, side by side; a pixel is
// transparent when `isMasked` says so.
template <class IsMasked>
int AddPictures(HIMAGELIST handle, HBITMAP image, IsMasked isMasked) {
    auto list = LookupGdi<ImageListObject>(handle);
    auto bitmap = LookupGdi<BitmapObject>(image);
    if (!list || !bitmap) return -1;
    const Surface& source = *bitmap->surface;
    // Takes as many whole pictures as fit across the bitmap. A 40-pixel-wide bitmap in a 16-wide
    // list gives 2 pictures, and the last 8 columns are dropped. A bitmap narrower or shorter than
    // one picture adds nothing and returns -1.
    int count = source.width / list->width;
    if (count == 0 || source.height < list->height) return -1;
    // The index the first new picture will have, which is what the caller gets back.
    int first = int(list->pictures.size());
    for (int n = 0; n < count; ++n) {
        Surface picture(list->width, list->height);
        for (int y = 0; y < list->height; ++y)
            for (int x = 0; x < list->width; ++x) {
                int sx = n * list->width + x;
                // The source alpha byte is discarded. A pixel that the test marks becomes fully
                // transparent 0, and every other pixel is forced opaque. The test is only
                // consulted for masked lists.
                uint32_t pixel = source.Row(y)[sx] & 0xFFFFFFu;
                picture.Row(y)[x] = (list->masked && isMasked(sx, y, pixel)) ? 0 : (pixel | 0xFF000000u);
            }
        list->pictures.push_back(std::move(picture));
    }
    return first;
}

}  // namespace

int ImageList_Add(HIMAGELIST list, HBITMAP image, HBITMAP mask) {
    // LookupGdi is only reached once the handle is known to exist. A null or unknown mask
    // therefore just means no mask, so no pixel is transparent.
    auto maskBitmap = LookupGdiObject(mask) ? LookupGdi<BitmapObject>(mask) : nullptr;
    // A pixel is transparent where the mask bitmap has a non-black pixel at the same source
    // coordinates. Points beyond the mask's edges stay opaque.
    return AddPictures(list, image, [&](int x, int y, uint32_t) {
        return maskBitmap && x < maskBitmap->surface->width && y < maskBitmap->surface->height &&
               (maskBitmap->surface->Row(y)[x] & 0xFFFFFFu) != 0;
    });
}

int ImageList_AddMasked(HIMAGELIST list, HBITMAP image, COLORREF mask) {
    // Compared with the alpha-free 0x00RRGGBB source pixel, so RGB(255, 0, 255) matches only
    // pixels of exactly 0xFF00FF.
    uint32_t key = PixelFromColour(mask);
    return AddPictures(list, image, [&](int, int, uint32_t pixel) { return pixel == key; });
}

// Scales the icon to the list size by nearest pixel and keeps its alpha as it is, whether or not
// the list is masked. A 32x32 icon in a 16x16 list takes source row and column 2y and 2x, that is
// every other pixel.
int ImageList_AddIcon(HIMAGELIST handle, HICON icon) {
    auto list = LookupGdi<ImageListObject>(handle);
    auto object = LookupGdi<IconObject>(icon);
    if (!list || !object) return -1;
    Surface picture(list->width, list->height);
    const Surface& from = object->picture;
    for (int y = 0; y < list->height; ++y)
        for (int x = 0; x < list->width; ++x)
            picture.Row(y)[x] = from.Row(y * from.height / list->height)[x * from.width / list->width];
    list->pictures.push_back(std::move(picture));
    return int(list->pictures.size()) - 1;
}

int ImageList_GetImageCount(HIMAGELIST handle) {
    auto list = LookupGdi<ImageListObject>(handle);
    // An unknown handle counts as an empty list.
    return list ? int(list->pictures.size()) : 0;
}

BOOL ImageList_GetIconSize(HIMAGELIST handle, int* width, int* height) {
    auto list = LookupGdi<ImageListObject>(handle);
    if (!list || !width || !height) return FALSE;
    *width = list->width;
    *height = list->height;
    return TRUE;
}

BOOL ImageList_Remove(HIMAGELIST handle, int index) {
    auto list = LookupGdi<ImageListObject>(handle);
    // An index of -1 removes every picture. Any other index must be an existing one, and the
    // pictures after it move down by one index.
    if (!list || index < -1 || index >= int(list->pictures.size())) return FALSE;
    if (index == -1)
        list->pictures.clear();
    else
        list->pictures.erase(list->pictures.begin() + index);
    return TRUE;
}

COLORREF ImageList_SetBkColor(HIMAGELIST handle, COLORREF colour) {
    auto list = LookupGdi<ImageListObject>(handle);
    // Returns the previous colour, or CLR_NONE for an unknown handle.
    return list ? std::exchange(list->background, colour) : CLR_NONE;
}

BOOL ImageList_Draw(HIMAGELIST handle, int index, HDC dc, int x, int y, UINT style) {
    auto list = LookupGdi<ImageListObject>(handle);
    DcAccess access(dc);
    // ILD_TRANSPARENT is the only style bit that is read.
    if (!list || !access || index < 0 || index >= int(list->pictures.size())) return FALSE;
    POINT at{x + access->origin.x, y + access->origin.y};
    // The list's background colour shows through transparent pixels unless
    // the caller asks for a transparent draw.
    if (list->background != CLR_NONE && !(style & ILD_TRANSPARENT))
        FillPixels(access.surface(), access->clip, RECT{at.x, at.y, at.x + list->width, at.y + list->height},
                   PixelFromColour(list->background));
    // Pictures are stored at the list's size, so this draws them unscaled.
    BlendPixels(access.surface(), access->clip, at.x, at.y, list->width, list->height, list->pictures[size_t(index)]);
    return TRUE;
}

#include "backup/sorvpicture.h"

#include "toolkit/gdi.h"

void SorvPaintPagePicture(CWnd& page, UINT bitmapId)
{
    // Declared in this order so that they go in the reverse one: the memory
    // context first, then the bitmap, and painting ends last.
    CPaintDC paint(&page);
    CBitmap bitmap;
    if (!bitmap.Attach(::LoadBitmap(AfxFindResourceHandle(bitmapId, ResourceKind::Bitmap), MAKEINTRESOURCE(bitmapId))))
        return;
    BITMAP size;
    if (!bitmap.GetBitmap(&size))
        return;
    CDC memory;
    if (!memory.CreateCompatibleDC(&paint))
        return;
    CBitmap* previous = memory.SelectObject(&bitmap);
    paint.BitBlt(0, 0, size.bmWidth, size.bmHeight, &memory, 0, 0, SRCCOPY);
    if (previous)
        memory.SelectObject(previous);
}

#pragma once
// Paint and bitmap objects. A device context draws on a window's pixel
// surface (a paint context) or on the bitmap selected into it (a memory
// context). Live contexts and bitmaps are counted, so a test can see that
// painting leaves none behind.

#include <cstdint>

#include "toolkit/modulelist.h"
#include "toolkit/wnd.h"

using HBITMAP = struct HBITMAP__*;
using HDC = struct HDC__*;
using HGDIOBJ = void*;

struct BITMAP {
    int bmType = 0;
    int bmWidth = 0;
    int bmHeight = 0;
    int bmWidthBytes = 0;
    int bmPlanes = 1;
    int bmBitsPixel = 32;
};

enum : DWORD { SRCCOPY = 0x00CC0020 };

// A new bitmap with the pixels of bitmap resource id of module, or null.
HBITMAP LoadBitmap(HINSTANCE module, UINT id);
inline UINT MAKEINTRESOURCE(UINT id) { return id; }

// Live drawing objects of the process.
int AfxLiveDeviceContexts();
int AfxLiveBitmaps();

class CGdiObject : public CObject {
    DECLARE_DYNAMIC(CGdiObject)
public:
    CGdiObject() = default;
    ~CGdiObject() override;
    CGdiObject(const CGdiObject&) = delete;
    CGdiObject& operator=(const CGdiObject&) = delete;

    BOOL Attach(HGDIOBJ object);
    HGDIOBJ Detach();
    BOOL DeleteObject();
    HGDIOBJ GetSafeHandle() const { return m_hObject; }

protected:
    HGDIOBJ m_hObject = nullptr;
};

class CBitmap : public CGdiObject {
    DECLARE_DYNAMIC(CBitmap)
public:
    BOOL LoadBitmap(UINT id);
    int GetBitmap(BITMAP* info) const;
    operator HBITMAP() const { return static_cast<HBITMAP>(m_hObject); }
};

class CDC : public CObject {
    DECLARE_DYNAMIC(CDC)
public:
    CDC() = default;
    ~CDC() override;
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    // A memory context compatible with other (or with the screen).
    BOOL CreateCompatibleDC(CDC* other);
    // Selects the bitmap and returns the one it replaces (null: none).
    CBitmap* SelectObject(CBitmap* bitmap);
    // Copies width by height pixels from (xSrc, ySrc) of source to (x, y).
    BOOL BitBlt(int x, int y, int width, int height, CDC* source, int xSrc, int ySrc, DWORD rop);
    BOOL DeleteDC();
    HDC GetSafeHdc() const { return m_hDC; }

protected:
    // A context drawing on the window's surface, clipped to it.
    void AttachToWindow(CWnd* window);

    HDC m_hDC = nullptr;

private:
    CBitmap* m_selected = nullptr;
};

// Begins painting on the window when made and ends it when destroyed.
class CPaintDC : public CDC {
    DECLARE_DYNAMIC(CPaintDC)
public:
    explicit CPaintDC(CWnd* window);
    ~CPaintDC() override;

private:
    CWnd* m_window;
};

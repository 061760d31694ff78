/*
 * Models bitmaps and device contexts in memory, with handles that are plain pointers to heap
 * objects. Two live sets hold each object from creation to deletion, and a handle is looked up
 * there before use. Pixels travel from a module's resource into a BitmapObject, are selected into
 * a memory context, and are copied by BitBlt into a window's surface. A CPaintDC then tells its
 * window of the change when it is destroyed.
 */
#include "toolkit/gdi.h"

#include <algorithm>
#include <set>
#include <vector>

IMPLEMENT_DYNAMIC(CGdiObject, CObject)
IMPLEMENT_DYNAMIC(CBitmap, CGdiObject)
IMPLEMENT_DYNAMIC(CDC, CObject)
IMPLEMENT_DYNAMIC(CPaintDC, CDC)

namespace {

struct BitmapObject {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
};

// Both pointers are borrowed. BitBlt checks the bitmap against the live set but not the surface,
// so a window must outlive the contexts attached to it.
struct DeviceContext {
    CWnd::Surface* surface = nullptr; // a window's context
    BitmapObject* bitmap = nullptr;   // the bitmap selected into a memory context
};

std::set<BitmapObject*>& LiveBitmaps()
{
    static std::set<BitmapObject*> live;
    return live;
}

std::set<DeviceContext*>& LiveContexts()
{
    static std::set<DeviceContext*> live;
    return live;
}

BitmapObject* ToBitmap(HGDIOBJ handle)
{
    auto* bitmap = static_cast<BitmapObject*>(handle);
    // Only the address is compared, so a pointer that is not in the set is never dereferenced.
    return LiveBitmaps().count(bitmap) ? bitmap : nullptr;
}

DeviceContext* ToContext(HDC handle)
{
    auto* context = reinterpret_cast<DeviceContext*>(handle);
    return LiveContexts().count(context) ? context : nullptr;
}

HDC NewContext(DeviceContext context)
{
    auto* made = new DeviceContext(context);
    LiveContexts().insert(made);
    return reinterpret_cast<HDC>(made);
}

} // namespace

HBITMAP LoadBitmap(HINSTANCE module, UINT id)
{
    const ResourceModule* resources = AfxResourceModuleOf(module);
    if (!resources)
        return nullptr;
    const BitmapResource* resource = nullptr;
    // A resource that cannot be read ends as a null handle, just like one that is absent.
    try {
        resource = resources->FindBitmap(id);
    } catch (const std::exception&) {
        return nullptr;
    }
    if (!resource)
        return nullptr;
    // The pixels are copied, so the bitmap does not depend on the resource afterwards.
    auto* bitmap = new BitmapObject{resource->width, resource->height, resource->pixels};
    LiveBitmaps().insert(bitmap);
    return reinterpret_cast<HBITMAP>(bitmap);
}

int AfxLiveDeviceContexts() { return static_cast<int>(LiveContexts().size()); }
int AfxLiveBitmaps() { return static_cast<int>(LiveBitmaps().size()); }

CGdiObject::~CGdiObject() { DeleteObject(); }

BOOL CGdiObject::Attach(HGDIOBJ object)
{
    // A null handle is refused before the old object is deleted, so a failed LoadBitmap keeps the
    // bitmap held so far.
    if (!object)
        return FALSE;
    DeleteObject();
    m_hObject = object;
    return TRUE;
}

// Ownership passes to the caller: the destructor then finds a null handle and deletes nothing.
HGDIOBJ CGdiObject::Detach()
{
    HGDIOBJ object = m_hObject;
    m_hObject = nullptr;
    return object;
}

BOOL CGdiObject::DeleteObject()
{
    // A handle already deleted elsewhere is not in the live set, so it gives FALSE and no second
    // delete.
    BitmapObject* bitmap = ToBitmap(m_hObject);
    m_hObject = nullptr;
    if (!bitmap)
        return FALSE;
    LiveBitmaps().erase(bitmap);
    delete bitmap;
    return TRUE;
}

BOOL CBitmap::LoadBitmap(UINT id)
{
    HINSTANCE module = AfxFindResourceHandle(id, ResourceKind::Bitmap);
    return Attach(::LoadBitmap(module, id));
}

int CBitmap::GetBitmap(BITMAP* info) const
{
    const BitmapObject* bitmap = ToBitmap(m_hObject);
    if (!bitmap || !info)
        return 0;
    *info = BITMAP{};
    info->bmWidth = bitmap->width;
    info->bmHeight = bitmap->height;
    // Each pixel takes 4 bytes, so a width of 10 gives rows of 40.
    info->bmWidthBytes = bitmap->width * 4;
    return static_cast<int>(sizeof(BITMAP));
}

CDC::~CDC() { DeleteDC(); }

BOOL CDC::CreateCompatibleDC(CDC*)
{
    DeleteDC();
    m_hDC = NewContext({});
    return TRUE;
}

void CDC::AttachToWindow(CWnd* window)
{
    DeleteDC();
    m_hDC = NewContext({window ? &window->GetSurface() : nullptr, nullptr});
}

CBitmap* CDC::SelectObject(CBitmap* bitmap)
{
    DeviceContext* context = ToContext(m_hDC);
    if (!context || !bitmap)
        return nullptr;
    CBitmap* previous = m_selected;
    m_selected = bitmap;
    // The handle is resolved now; if the CBitmap later takes another object, it must be selected
    // again before BitBlt sees it.
    context->bitmap = ToBitmap(bitmap->GetSafeHandle());
    return previous;
}

BOOL CDC::BitBlt(int x, int y, int width, int height, CDC* source, int xSrc, int ySrc, DWORD)
{
    DeviceContext* target = ToContext(m_hDC);
    DeviceContext* from = source ? ToContext(source->m_hDC) : nullptr;
    if (!target || !from || !from->bitmap || !target->surface)
        return FALSE;
    // The source bitmap may have been deleted while selected.
    if (!LiveBitmaps().count(from->bitmap))
        return FALSE;
    const BitmapObject& bitmap = *from->bitmap;
    CWnd::Surface& surface = *target->surface;
    // Clips pixel by pixel against both sides. With x = -2, xSrc = 0 and width 5, columns 0 and 1
    // miss the target, and column 2 copies source pixel 2 to target pixel 0.
    for (int row = 0; row < height; ++row) {
        const int sy = ySrc + row;
        const int ty = y + row;
        if (sy < 0 || sy >= bitmap.height || ty < 0 || ty >= surface.height)
            continue;
        for (int column = 0; column < width; ++column) {
            const int sx = xSrc + column;
            const int tx = x + column;
            if (sx < 0 || sx >= bitmap.width || tx < 0 || tx >= surface.width)
                continue;
            surface.pixels[static_cast<size_t>(ty) * surface.width + tx] =
                bitmap.pixels[static_cast<size_t>(sy) * bitmap.width + sx];
        }
    }
    return TRUE;
}

BOOL CDC::DeleteDC()
{
    DeviceContext* context = ToContext(m_hDC);
    m_hDC = nullptr;
    // Only the selection is forgotten; the bitmap stays with its CBitmap.
    m_selected = nullptr;
    if (!context)
        return FALSE;
    LiveContexts().erase(context);
    delete context;
    return TRUE;
}

CPaintDC::CPaintDC(CWnd* window) : m_window(window) { AttachToWindow(window); }

CPaintDC::~CPaintDC()
{
    // The base destructor calls this again and then finds a null handle, which does nothing.
    DeleteDC();
    // What was painted is shown once the paint ends, as one change.
    if (m_window)
        m_window->Changed(WindowObserver::Change::Surface);
}

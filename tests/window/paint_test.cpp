// A page drawing a bitmap of its resource module when asked to paint.

#include "window_fixture.h"

#include "toolkit/gdi.h"

using namespace wid;

namespace {

// Paints bitmap `bitmapId` at the top left, loading and freeing it each time.
class PicturePage : public KelPropertyPage {
public:
    // The id is only stored here. The bitmap is looked up anew in OnPaint, so a page can be built
    // with an id that has no bitmap.
    explicit PicturePage(UINT bitmapId) : KelPropertyPage(kPictureDialog), m_bitmapId(bitmapId) {}

    int paints = 0;
    int liveContextsWhilePainting = 0;
    int liveBitmapsWhilePainting = 0;

protected:
    void OnPaint()
    {
        CPaintDC dc(this);
        CBitmap bitmap;
        bitmap.Attach(::LoadBitmap(AfxFindResourceHandle(m_bitmapId, ResourceKind::Bitmap), m_bitmapId));
        BITMAP size;
        bitmap.GetBitmap(&size);
        CDC memory;
        memory.CreateCompatibleDC(&dc);
        CBitmap* previous = memory.SelectObject(&bitmap);
        dc.BitBlt(0, 0, size.bmWidth, size.bmHeight, &memory, 0, 0, SRCCOPY);
        // The counts are read while both contexts and the bitmap still exist, so a test can
        // compare them with the counts taken before the page was shown.
        liveContextsWhilePainting = AfxLiveDeviceContexts();
        liveBitmapsWhilePainting = AfxLiveBitmaps();
        // The old bitmap goes back first, because GDI does not delete a bitmap that is still
        // selected into a context. With no bitmap to select there is no previous one to restore.
        if (previous)
            memory.SelectObject(previous);
        memory.DeleteDC();
        bitmap.DeleteObject();
        ++paints;
    }

    DECLARE_MESSAGE_MAP()

private:
    UINT m_bitmapId;
};

// OnPaint overrides nothing, so this entry is what routes WM_PAINT to it.
BEGIN_MESSAGE_MAP(PicturePage, KelPropertyPage)
ON_WM_PAINT()
END_MESSAGE_MAP()

class Paint : public WindowTest {};

// Where the surface differs from what is expected, as "x,y" of the first few.
std::string Differences(const CWnd::Surface& surface, const std::function<std::uint32_t(int, int)>& expected)
{
    std::string found;
    int count = 0;
    for (int y = 0; y < surface.height; ++y) {
        for (int x = 0; x < surface.width; ++x) {
            // The count goes up for every differing pixel, since count++ runs whenever the colours
            // differ, but only the first five positions are written down. Seven differences give
            // "7 pixels differ: " and five pairs.
            if (surface.At(x, y) != expected(x, y) && count++ < 5)
                found += std::to_string(x) + "," + std::to_string(y) + " ";
        }
    }
    // A match gives an empty string, so a test compares with "" and a failure prints the
    // positions.
    return count ? std::to_string(count) + " pixels differ: " + found : "";
}

} // namespace

TEST_F(Paint, ThePictureLandsAtTheTopLeftAtItsNaturalSizeAndNowhereElse)
{
    struct Case {
        UINT bitmap;
        std::function<std::uint32_t(int, int)> expected;
    };
    // The page is 20 x 10 pixels. The 4 x 3 picture leaves the rest as background, and the 30 x 2
    // bitmap fills rows 0 and 1 across all 20 columns.
    const Case cases[] = {
        {kPictureBitmap, [](int x, int y) { return x < 4 && y < 3 ? kPicture[y][x] : kPageBackground; }},
        {kWideBitmap, [](int, int y) { return y < 2 ? 0x123456u : kPageBackground; }}, // clipped to the page
        {kMissingBitmap, [](int, int) { return kPageBackground; }},                    // draws nothing
    };
    for (const Case& c : cases) {
        ShownPage<PicturePage> shown(desktop, c.bitmap);
        EXPECT_EQ(shown.page.paints, 1) << "a page coming to the front is painted";
        const CWnd::Surface& surface = shown.page.GetSurface();
        ASSERT_EQ(surface.width, 20);
        ASSERT_EQ(surface.height, 10);
        EXPECT_EQ(Differences(surface, c.expected), "") << c.bitmap;
    }
}

TEST_F(Paint, RepeatedPaintsLeaveNoDrawingObjectBehind)
{
    for (UINT bitmap : {kPictureBitmap, kMissingBitmap}) {
        // The baseline is taken before the page exists, so its first paint is covered too.
        const int contexts = AfxLiveDeviceContexts();
        const int bitmaps = AfxLiveBitmaps();
        {
            ShownPage<PicturePage> shown(desktop, bitmap);
            for (int i = 0; i < 100; ++i)
                Do(UserAction::Repaint());
            // One paint from showing the page plus 100 repaints.
            EXPECT_EQ(shown.page.paints, 101) << bitmap;
            // The counts do see the objects of a paint while it runs.
            EXPECT_EQ(shown.page.liveContextsWhilePainting, contexts + 2) << bitmap;
            // The two extra contexts are the paint context and the memory context. The extra
            // bitmap exists only when the id can be loaded.
            EXPECT_EQ(shown.page.liveBitmapsWhilePainting, bitmaps + (bitmap == kPictureBitmap ? 1 : 0)) << bitmap;
            EXPECT_EQ(AfxLiveDeviceContexts(), contexts) << bitmap;
            EXPECT_EQ(AfxLiveBitmaps(), bitmaps) << bitmap;
        }
    }
}

TEST_F(Paint, APaintIsOneChangeOfThePagesSurface)
{
    ShownPage<PicturePage> shown(desktop, kPictureBitmap);
    struct SurfaceChanges : WindowObserver {
        int count = 0;
        void WindowChanged(CWnd&, Change change) override { count += change == Change::Surface ? 1 : 0; }
    } changes;
    // Observing starts after the page is shown, so its first paint is not counted. Declared after
    // the observer, this object is also destroyed before it.
    ScopedWindowObserver observing(changes);
    Do(UserAction::Repaint());
    EXPECT_EQ(changes.count, 1);
}

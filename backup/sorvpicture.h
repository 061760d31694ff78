#pragma once
// The picture in the top left corner of every backup wizard page: bitmap
// id of the resource modules, drawn at its own size on each paint. Nothing
// outlives the paint; a bitmap that cannot be found draws nothing.

#include "toolkit/wnd.h"

void SorvPaintPagePicture(CWnd& page, UINT bitmapId);

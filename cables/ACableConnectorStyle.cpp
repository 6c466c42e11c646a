/*
 * Sets up a connector style. The one-frame form delegates with frameCount 1, and a non-null bitmap
 * gets opaque pure green as its transparent colour, for drawTransparent.
 */
#include "cables/ACableConnectorStyle.h"

#include "platform/vstgui/CBitmap.h"

ACableConnectorStyle::ACableConnectorStyle(CBitmap* bitmap, int32_t width, int32_t height, bool transparent)
    : ACableConnectorStyle(bitmap, width, height, transparent, 1) {}

ACableConnectorStyle::ACableConnectorStyle(CBitmap* bitmap, int32_t width, int32_t height, bool transparent,
                                           int32_t frameCount)
    : bitmap(bitmap), width(width), height(height), transparent(transparent), frameCount(frameCount) {
    if (bitmap) {
        bitmap->setTransparentColor(MakeCColor(0, 255, 0, 255));
    }
}

// Bitmaps of the GUI kit: images loaded from the bundle's resources by integer id, drawn plainly,
// with a transparent colour keyed out, or blended at a given opacity.
//
// Resource id n names the file "bmp%05d" of n in the Resources folder (BundleResources.h),
// tried as ".png", ".bmp" and ".jpg" in that order. Pure green (0, 255, 0) is the transparent
// colour unless set otherwise.
#pragma once

#include "platform/vstgui/CBaseObject.h"
#include "platform/vstgui/KitTypes.h"

#include <memory>
#include <string>

namespace juce {
class Image;
}

class CDrawContext;

class CBitmap : public CBaseObject {
public:
    /// Loads the resource "bmp%05d" of `resourceId`. A resource that cannot be read leaves the
    /// bitmap empty (isLoaded false, size 0 x 0): drawing it draws nothing.
    explicit CBitmap(long resourceId);
    /// A copy of `image` (tests and generated images).
    explicit CBitmap(const juce::Image& image);
    ~CBitmap() override;

    /// Draws the part of the image at `offset` into `rect` of the context (the image's own
    /// alpha is honoured). The source is clipped to the image: a rectangle reaching past the
    /// image draws only the part that lies inside it.
    void draw(CDrawContext* context, const CRect& rect, const CPoint& offset = CPoint(0, 0));
    /// As draw, leaving out the pixels of the transparent colour.
    void drawTransparent(CDrawContext* context, const CRect& rect, const CPoint& offset = CPoint(0, 0));
    /// As draw, at opacity alpha / 255 (0 draws nothing, 255 draws as draw).
    void drawAlphaBlend(CDrawContext* context, const CRect& rect, const CPoint& offset = CPoint(0, 0),
                        unsigned char alpha = 128);

    CCoord getWidth() const;
    CCoord getHeight() const;
    bool isLoaded() const;
    long getResourceId() const { return resourceId; }

    void setTransparentColor(const CColor& color);
    CColor getTransparentColor() const { return transparentColor; }

    const juce::Image& getImage() const { return *image; }

private:
    void drawImage(CDrawContext* context, const juce::Image& source, const CRect& rect, const CPoint& offset,
                   float opacity);
    const juce::Image& keyedImage();

    long resourceId = -1;
    /// ARGB (RGB for an opaque resource file); an invalid image when nothing was loaded.
    std::unique_ptr<juce::Image> image;
    std::unique_ptr<juce::Image> keyed; // image with the transparent colour cleared; made on demand
    CColor transparentColor = kGreenCColor;
};

namespace kit {
/// The image of resource `resourceId` from the Resources folder; a null image when no file of
/// the three kinds can be read.
juce::Image loadResourceImage(long resourceId);
/// Decodes a Windows bitmap file (uncompressed, 8-bit paletted, 24 or 32 bits per pixel, either
/// row order); a null image for anything else or for a file that is cut short.
juce::Image decodeBmp(const void* data, std::size_t size);
} // namespace kit

// Drawing contexts of the GUI kit: CDrawContext draws through a juce::Graphics (a window's paint
// or an image); COffscreenContext owns an image to draw into and copies parts of it elsewhere.
//
// Pixel rules: a filled rectangle covers left..right-1 x top..bottom-1; a stroked rectangle of
// line width 1 covers the columns left and right and the rows top and bottom (so a filled and
// stroked (x, y, x + w - 1, y + h - 1) covers exactly w x h pixels); lines and polygon outlines
// run through pixel centres and include both end points.
//
// All coordinates are translated by the context's offset, which containers set so that their
// children draw in their own coordinates. The clip rectangle is given in the same coordinates.
#pragma once

#include "platform/vstgui/KitTypes.h"

#include <memory>
#include <string>

namespace juce {
class Graphics;
class Image;
} // namespace juce

class CFrame;

class CDrawContext {
public:
    /// A context over `g`; `surface` is the drawable area, in device pixels, that
    /// resetClipRect restores.
    CDrawContext(juce::Graphics& g, const CRect& surface);
    virtual ~CDrawContext();

    CDrawContext(const CDrawContext&) = delete;
    CDrawContext& operator=(const CDrawContext&) = delete;

    void setFrameColor(const CColor& color) { frameColor = color; }
    CColor getFrameColor() const { return frameColor; }
    void setFillColor(const CColor& color) { fillColor = color; }
    CColor getFillColor() const { return fillColor; }
    void setFontColor(const CColor& color) { fontColor = color; }
    CColor getFontColor() const { return fontColor; }

    /// Font, size in pixels (0: the font's default size) and CTxtFace bits.
    void setFont(CFont font, CCoord size = 0, long style = 0);
    CFont getFont() const { return font; }
    CCoord getFontSize() const { return fontSize; }
    long getFontStyle() const { return fontStyle; }

    void setLineWidth(CCoord width) { lineWidth = width < 1 ? 1 : width; }
    CCoord getLineWidth() const { return lineWidth; }
    void setLineStyle(CLineStyle style) { lineStyle = style; }
    CLineStyle getLineStyle() const { return lineStyle; }

    void moveTo(const CPoint& p) { penPosition = p; }
    /// A line in the frame colour from the pen position to p; the pen moves to p.
    void lineTo(const CPoint& p);
    CPoint getPenPosition() const { return penPosition; }

    /// Stroked: the open polyline through the points (frame colour). Filled: the closed polygon
    /// (fill colour).
    void drawPolygon(const CPoint* points, long count, CDrawStyle style = kDrawStroked);
    void drawRect(const CRect& rect, CDrawStyle style = kDrawStroked);
    void fillRect(const CRect& rect) { drawRect(rect, kDrawFilled); }
    void drawEllipse(const CRect& rect, CDrawStyle style = kDrawStroked);
    /// Text in the font colour inside `rect`, vertically centred and aligned horizontally;
    /// `opaque` first fills the rectangle with the fill colour. The text is UTF-8.
    void drawString(const char* text, const CRect& rect, bool opaque = false,
                    CHoriTxtAlign align = kCenterText);
    /// Width in pixels of `text` in the current font.
    CCoord getStringWidth(const char* text) const;

    /// Clips every following drawing to `clip` (context coordinates, translated by the offset at
    /// the time of the call). Replaces the previous clip rectangle.
    void setClipRect(const CRect& clip);
    /// The clip rectangle in context coordinates.
    CRect& getClipRect(CRect& clip) const;
    /// Clips to the whole surface again.
    void resetClipRect();

    void setOffset(const CPoint& offset) { this->offset = offset; }
    CPoint getOffset() const { return offset; }

    /// The drawable area in device pixels.
    const CRect& getSurfaceRect() const { return surface; }
    /// The rectangle in device pixels of `r` given in context coordinates.
    CRect toDevice(const CRect& r) const {
        CRect d = r;
        return d.offset(offset.x, offset.y);
    }

    juce::Graphics& graphics() const { return *g; }

    /// Whether a view this context draws counts as drawn (its dirty flag cleared). True for a
    /// drawing that covers its whole clip rectangle; false for a window's paint, whose clip is the
    /// bounding box of the areas the window system repaints: a view inside the box may lie
    /// between them and not be drawn at all, so the frame's idle takes a view as drawn when it asks
    /// the window to repaint it.
    bool marksDrawnViews() const { return marksDrawn; }
    void setMarksDrawnViews(bool marks) { marksDrawn = marks; }

protected:
    /// For subclasses that make their Graphics after the base: call attach() before use.
    explicit CDrawContext(const CRect& surface);
    void attach(juce::Graphics& g);
    /// Gives the Graphics back in the state it was found in; the context draws no more.
    void detach();

private:
    void applyClip();

    juce::Graphics* g = nullptr;
    CRect surface;
    CRect deviceClip;
    CPoint offset;
    CPoint penPosition;
    CColor frameColor = kBlackCColor;
    CColor fillColor = kWhiteCColor;
    CColor fontColor = kWhiteCColor;
    CFont font = kSystemFont;
    CCoord fontSize = 12;
    long fontStyle = 0;
    CCoord lineWidth = 1;
    CLineStyle lineStyle = kLineSolid;
    bool marksDrawn = true;
};

/// A context over an image of its own (opaque RGB), made with a background colour.
class COffscreenContext : public CDrawContext {
public:
    /// An image of width x height pixels (at least 1 x 1) filled with `background`. The frame
    /// is not needed to draw and may be null.
    COffscreenContext(CFrame* frame, CCoord width, CCoord height, const CColor& background = kBlackCColor);
    ~COffscreenContext() override;

    /// Copies the pixels of this image at `srcOffset` into `dest` over `destRect` (dest's
    /// coordinates, clipped by dest's clip). The part of the source outside the image is
    /// skipped: nothing is read past the image.
    void copyFrom(CDrawContext* dest, CRect destRect, CPoint srcOffset = CPoint(0, 0));

    CCoord getWidth() const { return width; }
    CCoord getHeight() const { return height; }
    CFrame* getFrame() const { return frame; }
    const juce::Image& getImage() const { return *image; }

private:
    CFrame* frame;
    CCoord width;
    CCoord height;
    std::unique_ptr<juce::Image> image;
    std::unique_ptr<juce::Graphics> imageGraphics;
};

namespace kit {
/// The source rectangle `src` limited to (0, 0, width, height), and `dest` shrunk by the same
/// amounts: what a copy of `src` to `dest` may read and write. Empty when nothing overlaps.
void clipSourceAndDest(CCoord width, CCoord height, CRect& src, CRect& dest);
} // namespace kit

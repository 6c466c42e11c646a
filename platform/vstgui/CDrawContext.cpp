/*
 * Carries out the kit's drawing calls on a juce::Graphics. Coordinates come in the context's local
 * space and toDevice moves them by offset into device space. The clip is kept as a device
 * rectangle bounded by surface. It is applied by returning to the graphics state saved in attach,
 * so a new clip replaces the old one rather than narrowing it. Colours, pen, line style and font
 * are member state used by later calls. COffscreenContext draws into an opaque RGB software image
 * and copies parts of it into another context; the font helpers map kit font ids to pixel sizes
 * and juce fonts.
 */
#include "platform/vstgui/CDrawContext.h"

#include "platform/vstgui/KitFonts.h"

#include <juce_graphics/juce_graphics.h>

#include <cstring>
#include <iterator>
#include <vector>

namespace {

juce::Colour toJuce(const CColor& c) {
    return juce::Colour(c.red, c.green, c.blue, c.alpha);
}

// Coordinates are truncated to int.
juce::Rectangle<int> toJuceRect(const CRect& r) {
    return {static_cast<int>(r.left), static_cast<int>(r.top), static_cast<int>(r.width()),
            static_cast<int>(r.height())};
}

} // namespace

CDrawContext::CDrawContext(juce::Graphics& graphics, const CRect& surface)
    : surface(surface), deviceClip(surface) {
    // The state saved here is the one applyClip and detach go back to.
    attach(graphics);
}

// g stays null until attach, and drawing calls dereference g, so attach must come first.
CDrawContext::CDrawContext(const CRect& surface) : surface(surface), deviceClip(surface) {}

void CDrawContext::attach(juce::Graphics& graphics) {
    g = &graphics;
    // One level is pushed on top of the caller's state; applyClip keeps it at exactly one.
    g->saveState();
    applyClip();
}

CDrawContext::~CDrawContext() {
    detach();
}

void CDrawContext::detach() {
    // restoreState gives the Graphics back in the state it had before attach. Nulling g makes a
    // second detach, such as the destructor's after an explicit one, do nothing.
    if (g) {
        g->restoreState();
    }
    g = nullptr;
}

void CDrawContext::setFont(CFont f, CCoord size, long style) {
    font = f;
    // A size of 0 or less selects the font's default size.
    fontSize = size > 0 ? size : kit::defaultFontSize(f);
    fontStyle = style;
}

void CDrawContext::applyClip() {
    // Going back to the attach-time state lets a new clip widen as well as narrow.
    g->restoreState();
    g->saveState();
    CRect clip = deviceClip;
    clip.bound(surface);
    if (clip.isEmpty()) {
        // An empty clip is still applied, so nothing draws instead of the whole surface.
        g->reduceClipRegion(juce::Rectangle<int>());
    } else {
        g->reduceClipRegion(toJuceRect(clip));
    }
}

void CDrawContext::setClipRect(const CRect& clip) {
    deviceClip = toDevice(clip);
    applyClip();
}

CRect& CDrawContext::getClipRect(CRect& clip) const {
    clip = deviceClip;
    // Returned in local coordinates. Example: offset (10, 5) and device clip (10, 5, 50, 25) give
    // (0, 0, 40, 20).
    return clip.offset(-offset.x, -offset.y);
}

void CDrawContext::resetClipRect() {
    deviceClip = surface;
    applyClip();
}

namespace {

void strokePath(juce::Graphics& g, const juce::Path& path, CCoord width, CLineStyle style) {
    const juce::PathStrokeType stroke(static_cast<float>(width), juce::PathStrokeType::curved,
                                      juce::PathStrokeType::square);
    if (style == kLineOnOffDash) {
        // On and off runs are each three line widths, so a width of 1 draws 3 pixels and leaves 3.
        const float dashes[] = {static_cast<float>(width) * 3.0f, static_cast<float>(width) * 3.0f};
        juce::Path dashed;
        stroke.createDashedStroke(dashed, path, dashes, 2);
        g.fillPath(dashed);
    } else {
        g.strokePath(path, stroke);
    }
}

} // namespace

void CDrawContext::lineTo(const CPoint& p) {
    juce::Path path;
    // Half a pixel moves the line onto pixel centres, so a 1-pixel line covers one row instead of
    // half-covering two.
    path.startNewSubPath(static_cast<float>(penPosition.x + offset.x) + 0.5f,
                         static_cast<float>(penPosition.y + offset.y) + 0.5f);
    path.lineTo(static_cast<float>(p.x + offset.x) + 0.5f, static_cast<float>(p.y + offset.y) + 0.5f);
    g->setColour(toJuce(frameColor));
    strokePath(*g, path, lineWidth, lineStyle);
    penPosition = p;
}

void CDrawContext::drawPolygon(const CPoint* points, long count, CDrawStyle style) {
    if (!points || count < 2) {
        return;
    }
    const bool filled = style != kDrawStroked;
    // Filled shapes use pixel corners, and stroked-only shapes use pixel centres. A stroked-only
    // path is not closed, so the last point is not joined to the first.
    const float half = filled ? 0.0f : 0.5f;
    juce::Path path;
    for (long i = 0; i < count; ++i) {
        const float px = static_cast<float>(points[i].x + offset.x) + half;
        const float py = static_cast<float>(points[i].y + offset.y) + half;
        if (i == 0) {
            path.startNewSubPath(px, py);
        } else {
            path.lineTo(px, py);
        }
    }
    if (filled) {
        path.closeSubPath();
        g->setColour(toJuce(fillColor));
        g->fillPath(path);
    }
    if (style != kDrawFilled) {
        if (filled) {
            // Outline of the closed polygon, through pixel centres.
            path.applyTransform(juce::AffineTransform::translation(0.5f, 0.5f));
        }
        g->setColour(toJuce(frameColor));
        strokePath(*g, path, lineWidth, lineStyle);
    }
}

void CDrawContext::drawRect(const CRect& rect, CDrawStyle style) {
    CRect r = toDevice(rect);
    // Normalizing lets a rectangle given with swapped corners draw the same.
    r.normalize();
    if (style != kDrawStroked && !r.isEmpty()) {
        g->setColour(toJuce(fillColor));
        g->fillRect(toJuceRect(r));
    }
    if (style != kDrawFilled) {
        g->setColour(toJuce(frameColor));
        if (lineStyle == kLineSolid) {
            // The outline covers the columns left and right and the rows top and bottom.
            g->drawRect(static_cast<int>(r.left), static_cast<int>(r.top), static_cast<int>(r.width() + 1),
                        static_cast<int>(r.height() + 1), static_cast<int>(lineWidth));
        } else {
            juce::Path path;
            path.addRectangle(static_cast<float>(r.left) + 0.5f, static_cast<float>(r.top) + 0.5f,
                              static_cast<float>(r.width()), static_cast<float>(r.height()));
            strokePath(*g, path, lineWidth, lineStyle);
        }
    }
}

void CDrawContext::drawEllipse(const CRect& rect, CDrawStyle style) {
    CRect r = toDevice(rect);
    r.normalize();
    if (r.isEmpty()) {
        return;
    }
    const auto x = static_cast<float>(r.left);
    const auto y = static_cast<float>(r.top);
    const auto w = static_cast<float>(r.width());
    const auto h = static_cast<float>(r.height());
    if (style != kDrawStroked) {
        g->setColour(toJuce(fillColor));
        g->fillEllipse(x, y, w, h);
    }
    if (style != kDrawFilled) {
        juce::Path path;
        // The outline is inset by half a pixel on each side, so it runs through the pixel centres
        // of the fill's edge.
        path.addEllipse(x + 0.5f, y + 0.5f, w - 1.0f, h - 1.0f);
        g->setColour(toJuce(frameColor));
        strokePath(*g, path, lineWidth, lineStyle);
    }
}

void CDrawContext::drawString(const char* text, const CRect& rect, bool opaque, CHoriTxtAlign align) {
    CRect r = toDevice(rect);
    r.normalize();
    // The opaque fill is done even when the text is empty.
    if (opaque && !r.isEmpty()) {
        g->setColour(toJuce(fillColor));
        g->fillRect(toJuceRect(r));
    }
    if (!text || !*text || r.isEmpty()) {
        return;
    }
    // Text is centred vertically. Any other align value is centred horizontally.
    const juce::Justification just = align == kLeftText    ? juce::Justification::centredLeft
                                     : align == kRightText ? juce::Justification::centredRight
                                                           : juce::Justification::centred;
    g->setColour(toJuce(fontColor));
    g->setFont(kit::fontOf(font, fontSize, fontStyle));
    // With ellipsis off, a text that is too long is cut at the rectangle.
    g->drawText(juce::String::fromUTF8(text), toJuceRect(r), just, false);
}

CCoord CDrawContext::getStringWidth(const char* text) const {
    if (!text) {
        return 0;
    }
    // Uses only the font state, so it works without an attached Graphics.
    return kit::fontOf(font, fontSize, fontStyle).getStringWidth(juce::String::fromUTF8(text));
}

// Example: width 100, src (-10, 0, 50, 20) and dest (0, 0, 60, 20) give cutLeft 10, so src becomes
// (0, 0, 50, 20) and dest (10, 0, 60, 20). Dest is trimmed by the same amounts, so the pixels stay
// aligned.
void kit::clipSourceAndDest(CCoord width, CCoord height, CRect& src, CRect& dest) {
    const CCoord cutLeft = std::max<CCoord>(0, -src.left);
    const CCoord cutTop = std::max<CCoord>(0, -src.top);
    const CCoord cutRight = std::max<CCoord>(0, src.right - width);
    const CCoord cutBottom = std::max<CCoord>(0, src.bottom - height);
    src.left += cutLeft;
    src.top += cutTop;
    src.right -= cutRight;
    src.bottom -= cutBottom;
    dest.left += cutLeft;
    dest.top += cutTop;
    dest.right -= cutRight;
    dest.bottom -= cutBottom;
}

// A size below 1 is raised to 1, so the image always has at least one pixel.
COffscreenContext::COffscreenContext(CFrame* frame, CCoord w, CCoord h, const CColor& background)
    : CDrawContext(CRect(0, 0, std::max<CCoord>(1, w), std::max<CCoord>(1, h))), frame(frame),
      width(std::max<CCoord>(1, w)), height(std::max<CCoord>(1, h)) {
    image = std::make_unique<juce::Image>(juce::Image::RGB, static_cast<int>(width), static_cast<int>(height),
                                          false, juce::SoftwareImageType());
    // An RGB image has no alpha, so the background is cleared fully opaque.
    image->clear(image->getBounds(), toJuce(background).withAlpha(static_cast<juce::uint8>(255)));
    imageGraphics = std::make_unique<juce::Graphics>(*image);
    attach(*imageGraphics);
}

COffscreenContext::~COffscreenContext() {
    // The image's Graphics goes before the base: let the base forget it now.
    detach();
}

void COffscreenContext::copyFrom(CDrawContext* dest, CRect destRect, CPoint srcOffset) {
    if (!dest) {
        return;
    }
    destRect.normalize();
    // The source starts at srcOffset and has the destination's size.
    CRect src(srcOffset, CPoint(destRect.width(), destRect.height()));
    kit::clipSourceAndDest(width, height, src, destRect);
    if (src.isEmpty()) {
        return;
    }
    // Uses the destination's own offset, so destRect is in that context's local coordinates.
    const CRect d = dest->toDevice(destRect);
    // An RGB image is opaque: drawing it copies its pixels.
    dest->graphics().setOpacity(1.0f);
    dest->graphics().drawImageAt(image->getClippedImage(toJuceRect(src)), static_cast<int>(d.left),
                                 static_cast<int>(d.top));
}

namespace {

// Default pixel sizes of the kit's fonts.
constexpr CCoord kFontDefaultSize[] = {12, 18, 14, 12, 11, 10, 9, 13};

} // namespace

CCoord kit::defaultFontSize(CFont font) {
    const auto index = static_cast<std::size_t>(font);
    // An id past the table falls back to entry 0, so font 8 gets 12 pixels.
    return kFontDefaultSize[index < std::size(kFontDefaultSize) ? index : 0];
}

juce::Font kit::fontOf(CFont font, CCoord size, long style) {
    int flags = juce::Font::plain;
    if (style & kBoldFace) {
        flags |= juce::Font::bold;
    }
    if (style & kItalicFace) {
        flags |= juce::Font::italic;
    }
    if (style & kUnderlineFace) {
        flags |= juce::Font::underlined;
    }
    const CCoord pixels = size > 0 ? size : defaultFontSize(font);
    // Every kit font is drawn in the default sans-serif face; only the size and the face bits
    // differ.
    return juce::Font(juce::Font::getDefaultSansSerifFontName(), static_cast<float>(pixels), flags);
}

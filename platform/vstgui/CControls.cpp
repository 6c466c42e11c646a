/*
 * Draws the stock controls and turns mouse, wheel and text-edit events into values that are
 * reported to the listener through reportValue. Each bitmap control picks a band of its background
 * filmstrip from the current value and draws it with drawTransparent when bTransparencyEnabled is
 * set, or with draw otherwise. CTextEdit hands editing to kit::guiSeam and gets the typed text
 * back through a callback that ends the session. CHorizontalSlider converts between value and
 * handle position with handlePosition and valueAt, and changeValue is the one place it reports
 * from. Calls that may run listener or seam code are wrapped in remember/forget.
 */
#include "platform/vstgui/CControls.h"

#include "platform/vstgui/CBitmap.h"
#include "platform/vstgui/CDrawContext.h"
#include "platform/vstgui/CFrame.h"
#include "platform/vstgui/GuiSeam.h"

#include <algorithm>
#include <cmath>

// ---------------------------------------------------------------------------------------------
// CParamDisplay

CParamDisplay::CParamDisplay(const CRect& size, CBitmap* background, long style)
    : CControl(size, nullptr, 0, background), style(style) {}

// The bitmap is drawn at offset (0, 0), stretched to nothing: only its top-left part of the
// control's size shows. With transparency on and no bitmap nothing is painted, so whatever lies
// behind the control stays visible.
void CParamDisplay::drawBackground(CDrawContext* context) {
    if (pBackground) {
        if (bTransparencyEnabled) {
            pBackground->drawTransparent(context, size);
        } else {
            pBackground->draw(context, size);
        }
    } else if (!bTransparencyEnabled) {
        context->setFillColor(backColor);
        context->drawRect(size, kDrawFilled);
    }
}

void CParamDisplay::draw(CDrawContext* context) {
    // The text is drawn with opaque false, so the background painted here stays under it.
    drawBackground(context);
    if (style & kNoTextStyle) {
        return;
    }
    const std::string text = displayText();
    if (text.empty()) {
        return;
    }
    context->setFont(font, fontSize, txtFace);
    context->setFontColor(fontColor);
    context->drawString(text.c_str(), size, false, horiTxtAlign);
}

// ---------------------------------------------------------------------------------------------
// CTextEdit

CTextEdit::CTextEdit(const CRect& size, CControlListener* listener, long tag, const char* txt,
                     CBitmap* background, long style)
    : CParamDisplay(size, background, style) {
    // setText does not report, so building the field tells the listener nothing. It marks the
    // control dirty only when the text differs from the empty one already held.
    setListener(listener);
    setTag(tag);
    setText(txt);
}

// An editing session still open is ended without looseFocus, so no value is reported while the
// field is destroyed.
CTextEdit::~CTextEdit() {
    if (editing) {
        kit::guiSeam().endTextEdit(*this);
    }
    if (pParentFrame && pParentFrame->getFocusView() == this) {
        pParentFrame->setFocusView(nullptr);
    }
}

void CTextEdit::setText(const char* txt) {
    std::string t = txt ? txt : "";
    // Example: a three-byte character at bytes 254..256. t[255] is a continuation byte, so cut
    // steps back to 254, where the lead byte stops the loop, and the whole character is dropped.
    if (t.size() > kMaxTextLength) {
        std::size_t cut = kMaxTextLength;
        // Step back over UTF-8 continuation bytes so that no character is cut in two.
        while (cut > 0 && (static_cast<unsigned char>(t[cut]) & 0xC0) == 0x80) {
            --cut;
        }
        t.resize(cut);
    }
    // An unchanged text leaves the control clean, so repeated sets do not force a redraw.
    if (t != text) {
        text = std::move(t);
        setDirty();
    }
}

void CTextEdit::takeFocus() {
    // Without this guard a second click would open another session and overwrite textAtFocus.
    if (editing) {
        return;
    }
    editing = true;
    // looseFocus compares against this copy to decide whether to report.
    textAtFocus = text;
    CRect area = size;
    // The seam gets the field's area in frame coordinates.
    localToFrame(area);
    if (pParentFrame) {
        pParentFrame->setFocusView(this);
    }
    // Holds a reference to the control while the seam is starting the session.
    remember();
    kit::guiSeam().beginTextEdit(pParentFrame, *this, area, [this](const std::string& typed) {
        // A result that arrives after looseFocus has ended the session is ignored.
        if (!editing) {
            return;
        }
        setText(typed.c_str());
        looseFocus();
    });
    forget();
}

void CTextEdit::looseFocus() {
    if (!editing) {
        return;
    }
    // Cleared before endTextEdit, so a callback that runs during or after it sees editing false
    // and does nothing.
    editing = false;
    kit::guiSeam().endTextEdit(*this);
    if (pParentFrame && pParentFrame->getFocusView() == this) {
        pParentFrame->setFocusView(nullptr);
    }
    setDirty();
    // Example: editing "abc" and confirming "abc" reports nothing; confirming "abd" reports once.
    if (text != textAtFocus) {
        reportValue();
    }
}

CMouseEventResult CTextEdit::onMouseDown(CPoint&, const long& buttons) {
    if (!(buttons & kLButton)) {
        return kMouseEventNotHandled;
    }
    takeFocus();
    // Typing is handled by the seam, so later drag and release events are not needed.
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

// ---------------------------------------------------------------------------------------------
// CKickButton

CKickButton::CKickButton(const CRect& size, CControlListener* listener, long tag, CCoord heightOfOneImage,
                         CBitmap* background, const CPoint& offset)
    : CControl(size, listener, tag, background), heightOfOneImage(heightOfOneImage), offset(offset) {}

void CKickButton::draw(CDrawContext* context) {
    if (!pBackground) {
        return;
    }
    // A value of 0.5 or more selects the lower image. Example: heightOfOneImage 20 and offset (0,
    // 0) draw the pressed state from y 20.
    const CPoint where(offset.x, offset.y + (value >= 0.5f ? heightOfOneImage : 0));
    if (bTransparencyEnabled) {
        pBackground->drawTransparent(context, size, where);
    } else {
        pBackground->draw(context, size, where);
    }
}

CMouseEventResult CKickButton::onMouseDown(CPoint& where, const long& buttons) {
    if (!(buttons & kLButton)) {
        return kMouseEventNotHandled;
    }
    // The press is treated as a move, so the pressed state comes from whether the pointer is
    // inside.
    return onMouseMoved(where, buttons);
}

CMouseEventResult CKickButton::onMouseMoved(CPoint& where, const long& buttons) {
    if (!(buttons & kLButton)) {
        return kMouseEventNotHandled;
    }
    // Dragging out of the button shows it released, and dragging back in shows it pressed again.
    value = size.pointInside(where) ? vmax : vmin;
    if (isDirty()) {
        invalid();
    }
    return kMouseEventHandled;
}

CMouseEventResult CKickButton::onMouseUp(CPoint&, const long&) {
    remember(); // a listener may take the button away
    // value is still vmax only when the release happened inside, so only then is 1.0 reported
    // ahead of the 0.0.
    if (value > vmin) {
        reportValue();
    }
    value = vmin;
    reportValue();
    if (isDirty()) {
        invalid();
    }
    forget();
    return kMouseEventHandled;
}

// ---------------------------------------------------------------------------------------------
// COnOffButton

COnOffButton::COnOffButton(const CRect& size, CControlListener* listener, long tag, CBitmap* background,
                           long style)
    : CControl(size, listener, tag, background), style(style) {}

void COnOffButton::draw(CDrawContext* context) {
    if (!pBackground) {
        return;
    }
    // The state is chosen from the bitmap's own height. Example: a 40-pixel bitmap draws the on
    // state from y 20.
    const CPoint where(0, value >= 0.5f ? pBackground->getHeight() / 2 : 0);
    if (bTransparencyEnabled) {
        pBackground->drawTransparent(context, size, where);
    } else {
        pBackground->draw(context, size, where);
    }
}

CMouseEventResult COnOffButton::onMouseDown(CPoint&, const long& buttons) {
    if (!(buttons & kLButton)) {
        return kMouseEventNotHandled;
    }
    // Any value from 0.5 up counts as on, so a value of 0.7 switches to vmin.
    value = value >= 0.5f ? vmin : vmax;
    invalid();
    reportValue();
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

// ---------------------------------------------------------------------------------------------
// CMovieBitmap

CMovieBitmap::CMovieBitmap(const CRect& size, CControlListener* listener, long tag, long subPixmaps,
                           CCoord heightOfOneImage, CBitmap* background, const CPoint& offset)
    : CControl(size, listener, tag, background), subPixmaps(std::max(1L, subPixmaps)),
      heightOfOneImage(heightOfOneImage), offset(offset) {
    // The constructor has already raised subPixmaps to at least 1, so subPixmaps - 1 below is
    // never negative.
    setMouseEnabled(false);
}

void CMovieBitmap::draw(CDrawContext* context) {
    if (!pBackground) {
        return;
    }
    // value is used as given (vmin and vmax are not applied). NaN or infinite shows the first
    // image.
    const float v = std::isfinite(value) ? std::clamp(value, 0.0f, 1.0f) : 0.0f;
    // Rounds by adding 0.5 and truncating. Example: 5 images and value 0.6 give 0.6 x 4 + 0.5 =
    // 2.9, so image 2 is drawn from offset.y + 2 x heightOfOneImage.
    const auto frame = static_cast<CCoord>(v * static_cast<float>(subPixmaps - 1) + 0.5f);
    const CPoint where(offset.x, offset.y + frame * heightOfOneImage);
    if (bTransparencyEnabled) {
        pBackground->drawTransparent(context, size, where);
    } else {
        pBackground->draw(context, size, where);
    }
}

// ---------------------------------------------------------------------------------------------
// CHorizontalSlider

CHorizontalSlider::CHorizontalSlider(const CRect& size, CControlListener* listener, long tag, long minPos,
                                     long maxPos, CBitmap* handleBitmap, CBitmap* background,
                                     const CPoint& offset, long style)
    : CControl(size, listener, tag, background), offset(offset), minPos(minPos), maxPos(maxPos),
      style(style) {
    // handle is still nullptr here, so setHandle only takes a reference on the new bitmap.
    setHandle(handleBitmap);
}

CHorizontalSlider::~CHorizontalSlider() {
    // Releases the reference taken in setHandle.
    if (handle) {
        handle->forget();
    }
}

void CHorizontalSlider::setHandle(CBitmap* h) {
    // The new bitmap is remembered before the old one is forgotten, so passing the bitmap already
    // held never drops its last reference in between.
    if (h) {
        h->remember();
    }
    if (handle) {
        handle->forget();
    }
    handle = h;
    setDirty();
}

CCoord CHorizontalSlider::handlePosition() const {
    float v = std::isfinite(value) ? value : 0.0f;
    const float span = vmax - vmin;
    // A zero span (vmin == vmax) puts the handle at the start of the track.
    float normalized = span != 0.0f ? (v - vmin) / span : 0.0f;
    normalized = std::clamp(normalized, 0.0f, 1.0f);
    if (style & kRight) {
        normalized = 1.0f - normalized;
    }
    // Example: minPos 10, maxPos 110, range 0..1 and value 0.25 give 10 + 25 = 35 with kLeft, and
    // 10 + 75 = 85 with kRight.
    return minPos + static_cast<CCoord>(std::lround(normalized * static_cast<float>(maxPos - minPos)));
}

// Inverse of handlePosition: with the numbers above, a handle left of 35 gives 0.25. Clamping maps
// a pointer beyond the track to an end value. With minPos == maxPos it gives vmin, or vmax with
// kRight.
float CHorizontalSlider::valueAt(CCoord handleLeft) const {
    const CCoord range = maxPos - minPos;
    float normalized =
        range != 0 ? static_cast<float>(handleLeft - minPos) / static_cast<float>(range) : 0.0f;
    normalized = std::clamp(normalized, 0.0f, 1.0f);
    if (style & kRight) {
        normalized = 1.0f - normalized;
    }
    return vmin + normalized * (vmax - vmin);
}

void CHorizontalSlider::changeValue(float newValue) {
    // An unchanged value is neither redrawn nor reported, so a drag that stays on one position
    // reports once.
    if (newValue == value) {
        return;
    }
    value = newValue;
    if (isDirty()) {
        invalid();
    }
    reportValue();
}

void CHorizontalSlider::draw(CDrawContext* context) {
    if (pBackground) {
        if (bTransparencyEnabled) {
            pBackground->drawTransparent(context, size, offset);
        } else {
            pBackground->draw(context, size, offset);
        }
    }
    if (!handle) {
        return;
    }
    const CCoord left = handlePosition();
    // Only offsetHandle.y is used; the handle's horizontal place comes from the value alone.
    const CCoord top = size.top + offsetHandle.y;
    const CRect r(left, top, left + handle->getWidth(), top + handle->getHeight());
    // This flag is separate from bTransparencyEnabled, which governs only the background.
    if (drawTransparentHandle) {
        handle->drawTransparent(context, r);
    } else {
        handle->draw(context, r);
    }
}

CMouseEventResult CHorizontalSlider::onMouseDown(CPoint& where, const long& buttons) {
    if (!(buttons & kLButton)) {
        return kMouseEventNotHandled;
    }
    dragging = true;
    // Fine mode is chosen at the press and kept for the whole drag.
    fine = (buttons & kShift) != 0;
    const CCoord handleWidth = handle ? handle->getWidth() : 0;
    const CCoord left = handlePosition();
    // Example: handle left 35 and width 20. A press at x 40 keeps grabOffset 5 and leaves the
    // value alone. A press at x 80 centres the handle there with valueAt(70) = 0.6 on the track
    // above.
    if (where.x >= left && where.x < left + handleWidth) {
        grabOffset = where.x - left;
    } else {
        grabOffset = handleWidth / 2;
        changeValue(valueAt(where.x - grabOffset));
    }
    // Recorded after any jump, so a fine drag starts from the value the press produced.
    fineStartValue = value;
    fineStartX = where.x;
    return kMouseEventHandled;
}

CMouseEventResult CHorizontalSlider::onMouseMoved(CPoint& where, const long& buttons) {
    if (!dragging || !(buttons & kLButton)) {
        return kMouseEventNotHandled;
    }
    if (fine) {
        // Example: a track of 100 pixels and a move of 50 pixels change the value by 0.05 of the
        // span. A track of 0 pixels counts as 1 to avoid dividing by zero.
        const CCoord range = std::max<CCoord>(1, maxPos - minPos);
        float delta = static_cast<float>(where.x - fineStartX) / static_cast<float>(range) / 10.0f;
        if (style & kRight) {
            delta = -delta;
        }
        changeValue(
            std::clamp(fineStartValue + delta * (vmax - vmin), std::min(vmin, vmax), std::max(vmin, vmax)));
    } else {
        changeValue(valueAt(where.x - grabOffset));
    }
    return kMouseEventHandled;
}

CMouseEventResult CHorizontalSlider::onMouseUp(CPoint&, const long&) {
    // Later moves are ignored until the next press sets dragging again.
    dragging = false;
    return kMouseEventHandled;
}

bool CHorizontalSlider::onWheel(const CPoint&, const float& distance, const long& buttons) {
    // The step is a fraction of the span. Example: wheelInc 0.1 on a 0..1 range moves 0.1 per unit
    // of distance, or 0.01 with Shift.
    const float step = (buttons & kShift) ? wheelInc / 10.0f : wheelInc;
    changeValue(
        std::clamp(value + distance * step * (vmax - vmin), std::min(vmin, vmax), std::max(vmin, vmax)));
    return true;
}

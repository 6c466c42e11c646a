// The kit's stock controls: a text display and the text field, the kick and on/off buttons, the
// movie bitmap and the horizontal slider.
//
// Filmstrip bitmaps hold their states one below the other; `offset` moves the whole strip.
#pragma once

#include "platform/vstgui/CView.h"

#include <string>

/// Style bits of displays, text fields and option menus.
enum CParamDisplayStyle : long {
    /// Option menus: the chosen entry is checked (the others are cleared).
    kCheckStyle = 1 << 0,
    /// Option menus: each pick toggles the check mark of the chosen entry.
    kMultipleCheckStyle = 1 << 10,
    /// Only the background bitmap is drawn, no text.
    kNoTextStyle = 1 << 11,
};

/// A control that shows a text: background bitmap (or colour), then the text.
class CParamDisplay : public CControl {
public:
    CParamDisplay(const CRect& size, CBitmap* background = nullptr, long style = 0);

    void setFont(CFont f, CCoord size = 0, long fontStyle = 0) {
        font = f;
        fontSize = size;
        txtFace = fontStyle;
        setDirty();
    }
    CFont getFont() const { return font; }
    /// The text's size in pixels; 0: the font's own size.
    CCoord getFontSize() const { return fontSize; }
    /// The text's style (CTxtFace bits).
    long getFontStyle() const { return txtFace; }
    void setFontColor(const CColor& color) {
        fontColor = color;
        setDirty();
    }
    CColor getFontColor() const { return fontColor; }
    void setBackColor(const CColor& color) {
        backColor = color;
        setDirty();
    }
    CColor getBackColor() const { return backColor; }
    void setHoriAlign(CHoriTxtAlign align) {
        horiTxtAlign = align;
        setDirty();
    }
    void setStyle(long val) {
        style = val;
        setDirty();
    }
    long getStyle() const { return style; }

    void draw(CDrawContext* context) override;

protected:
    /// The text shown (empty: none).
    virtual std::string displayText() const { return {}; }
    void drawBackground(CDrawContext* context);

    CFont font = kNormalFontSmall;
    CCoord fontSize = 0;
    long txtFace = 0;
    CColor fontColor = kWhiteCColor;
    CColor backColor = kBlackCColor;
    CHoriTxtAlign horiTxtAlign = kCenterText;
    long style;
};

/// A one-line text field. A click (or takeFocus) starts editing through the GUI seam; when the
/// editing ends with a text different from the one held when it began, the listener is told.
/// Holds at most 255 bytes of UTF-8 text.
class CTextEdit : public CParamDisplay {
public:
    static constexpr std::size_t kMaxTextLength = 255;

    CTextEdit(const CRect& size, CControlListener* listener, long tag, const char* text = nullptr,
              CBitmap* background = nullptr, long style = 0);
    ~CTextEdit() override;

    /// Sets the text, cut to 255 bytes (at a character boundary). Does not report.
    virtual void setText(const char* text);
    const std::string& getText() const { return text; }
    bool isEditing() const { return editing; }

    void takeFocus() override;
    void looseFocus() override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;

protected:
    std::string displayText() const override { return text; }

private:
    std::string text;
    std::string textAtFocus;
    bool editing = false;
};

/// A button that is down while pressed. A click released inside reports 1.0 and then 0.0;
/// released outside it reports only 0.0. Bitmap: two states of heightOfOneImage pixels.
class CKickButton : public CControl {
public:
    CKickButton(const CRect& size, CControlListener* listener, long tag, CCoord heightOfOneImage,
                CBitmap* background, const CPoint& offset = CPoint(0, 0));

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;

private:
    CCoord heightOfOneImage;
    CPoint offset;
};

/// A switch: each press with the left button toggles between 0 and 1 and reports. Bitmap: the
/// off state above the on state, each half of the bitmap's height.
class COnOffButton : public CControl {
public:
    COnOffButton(const CRect& size, CControlListener* listener, long tag, CBitmap* background,
                 long style = 0);

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;

private:
    [[maybe_unused]] long style; // kept as given; the switch draws the same in every style
};

/// A filmstrip of subPixmaps images of heightOfOneImage pixels showing the value: image
/// round(value x (subPixmaps - 1)). Takes no mouse events.
class CMovieBitmap : public CControl {
public:
    CMovieBitmap(const CRect& size, CControlListener* listener, long tag, long subPixmaps,
                 CCoord heightOfOneImage, CBitmap* background, const CPoint& offset = CPoint(0, 0));

    void draw(CDrawContext* context) override;

private:
    long subPixmaps;
    CCoord heightOfOneImage;
    CPoint offset;
};

/// A horizontal slider: the handle's left edge travels from minPos to maxPos (container
/// coordinates) as the value goes from 0 to 1 (kLeft) or from 1 to 0 (kRight). A press on the
/// handle drags it; a press beside it moves the handle's centre there first. Shift drags ten
/// times finer. The wheel moves by the wheel increment.
class CHorizontalSlider : public CControl {
public:
    enum Style : long { kLeft = 1 << 0, kRight = 1 << 1 };

    CHorizontalSlider(const CRect& size, CControlListener* listener, long tag, long minPos, long maxPos,
                      CBitmap* handle, CBitmap* background, const CPoint& offset = CPoint(0, 0),
                      long style = kLeft);
    ~CHorizontalSlider() override;

    /// True (the default): the handle is drawn with its transparent colour keyed out.
    void setDrawTransparentHandle(bool val) {
        drawTransparentHandle = val;
        setDirty();
    }
    /// Moves the handle's image vertically inside the control.
    void setOffsetHandle(const CPoint& val) {
        offsetHandle = val;
        setDirty();
    }
    void setHandle(CBitmap* handle);

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    bool onWheel(const CPoint& where, const float& distance, const long& buttons) override;

    /// Left edge of the handle, in container coordinates, for the current value.
    CCoord handlePosition() const;

private:
    float valueAt(CCoord handleLeft) const;
    void changeValue(float newValue);

    CBitmap* handle = nullptr;
    CPoint offset;
    CPoint offsetHandle;
    long minPos;
    long maxPos;
    long style;
    bool drawTransparentHandle = true;
    CCoord grabOffset = 0;    // pointer x minus handle left at the press
    float fineStartValue = 0; // value at the press (fine mode)
    CCoord fineStartX = 0;
    bool fine = false;
    bool dragging = false;
};

// Views, the frame without a window, and the stock controls driven through the frame's mouse
// calls, as the toolbar uses them.

#include "KitTestSupport.h"

#include <gtest/gtest.h>

#include <string>

using kittest::pixel;
using kittest::RecordingListener;

namespace {

class FrameTest : public kittest::FrameFixture {
protected:
    // Returns a new bitmap twice `stateHeight` tall, red in its top half and blue in its bottom
    // half. Callers call forget once a view has taken the bitmap.
    static CBitmap* twoStateBitmap(int width, int stateHeight) {
        return new CBitmap(kittest::makeImage(width, 2 * stateHeight, [stateHeight](int, int y) {
            return y < stateHeight ? kRedCColor : kBlueCColor;
        }));
    }
};

// A click reports 1 on press and 0 on release. A press that slides outside drops the value to 0
// and reports only 0 on release. The right button reports nothing.
TEST_F(FrameTest, KickButtonReportsOneThenZeroInsideAndOnlyZeroOutside) {
    auto* button = new CKickButton(CRect(10, 10, 40, 30), &listener, 9120, 20, nullptr);
    frame->addView(button);

    click(20, 20);
    EXPECT_EQ(listener.values(), (std::vector<float>{1.0f, 0.0f}));

    listener.reports.clear();
    CPoint in(20, 20), out(100, 80);
    frame->onMouseDown(in, kLButton);
    EXPECT_EQ(button->getValue(), 1.0f) << "pressed look while inside";
    frame->onMouseMoved(out, kLButton);
    EXPECT_EQ(button->getValue(), 0.0f);
    frame->onMouseUp(out, kLButton);
    EXPECT_EQ(listener.values(), (std::vector<float>{0.0f}));
    ASSERT_FALSE(listener.reports.empty());
    EXPECT_EQ(listener.reports[0].tag, 9120);

    listener.reports.clear();
    click(20, 20, kRButton);
    EXPECT_TRUE(listener.reports.empty()) << "only the left button presses";
}

// The menu takes the press; the drag and release over the button must neither press it nor report.
TEST_F(FrameTest, DragFromAPressNobodyKeptReachesNoOtherView) {
    auto* menu = new COptionMenu(CRect(100, 10, 150, 30), nullptr, 1); // answers 3 to a press
    auto* button = new CKickButton(CRect(10, 10, 40, 30), &listener, 9120, 20, nullptr);
    frame->addView(menu);
    frame->addView(button);
    CPoint onMenu(110, 20), onButton(20, 20);
    frame->onMouseDown(onMenu, kLButton);
    frame->onMouseMoved(onButton, kLButton);
    frame->onMouseUp(onButton, kLButton);
    EXPECT_EQ(button->getValue(), 0.0f);
    EXPECT_TRUE(listener.reports.empty());
}

// The button is 20 high with its second image 20 pixels down the bitmap: red before the press,
// blue while held, with no release in between.
TEST_F(FrameTest, KickButtonShowsItsSecondImageWhilePressed) {
    CBitmap* bitmap = twoStateBitmap(30, 20);
    auto* button = new CKickButton(CRect(10, 10, 40, 30), &listener, 1, 20, bitmap);
    bitmap->forget();
    frame->addView(button);
    COffscreenContext context(frame, 200, 100);
    frame->draw(&context);
    EXPECT_EQ(pixel(context, 20, 20), kRedCColor);
    CPoint p(20, 20);
    frame->onMouseDown(p, kLButton);
    frame->draw(&context);
    EXPECT_EQ(pixel(context, 20, 20), kBlueCColor);
    kittest::writePngOnFailure(context);
}

// Three presses report 1, 0, 1, and the button ends on, drawn from the bitmap's lower half.
TEST_F(FrameTest, OnOffButtonTogglesOnEachPress) {
    CBitmap* bitmap = twoStateBitmap(37, 22);
    auto* button = new COnOffButton(CRect(0, 0, 37, 22), &listener, 990, bitmap);
    bitmap->forget();
    frame->addView(button);
    click(5, 5);
    click(5, 5);
    click(5, 5);
    EXPECT_EQ(listener.values(), (std::vector<float>{1.0f, 0.0f, 1.0f}));
    COffscreenContext context(frame, 200, 100);
    frame->draw(&context);
    EXPECT_EQ(pixel(context, 5, 5), kBlueCColor) << "on: the lower half of the bitmap";
    kittest::writePngOnFailure(context);
}

TEST_F(FrameTest, MovieBitmapShowsTheImageOfItsValue) {
    CBitmap* strip = twoStateBitmap(10, 10);
    // Two images of height 10 each: value 0 shows the red one and 1.0 the blue one. setValue marks
    // the view dirty, and drawing clears the mark.
    auto* lamp = new CMovieBitmap(CRect(50, 5, 60, 15), nullptr, 40, 2, 10, strip);
    strip->forget();
    frame->addView(lamp);
    COffscreenContext context(frame, 200, 100);
    frame->draw(&context);
    EXPECT_EQ(pixel(context, 55, 10), kRedCColor);
    lamp->setValue(1.0f);
    EXPECT_TRUE(lamp->isDirty());
    frame->draw(&context);
    EXPECT_EQ(pixel(context, 55, 10), kBlueCColor);
    EXPECT_FALSE(lamp->isDirty());
    kittest::writePngOnFailure(context);
}

TEST_F(FrameTest, HorizontalSliderMovesItsHandleBetweenMinAndMaxPositions) {
    CBitmap* handle = new CBitmap(kittest::makeImage(10, 10, [](int, int) { return kWhiteCColor; }));
    // Handle 10 wide travelling from 10 to 50 inside 10..60, so value = (handle left − 10) / 40.
    auto* slider = new CHorizontalSlider(CRect(10, 0, 60, 10), &listener, 30, 10, 50, handle, nullptr);
    handle->forget();
    frame->addView(slider);
    EXPECT_EQ(slider->handlePosition(), 10);

    // A click at 35 centres the handle there: left = 30, (30 − 10) / 40 = 0.5. The drag to 200
    // clamps it at 50, giving 1.0.
    CPoint p(35, 5); // beside the handle: its centre jumps there, left edge at 30
    frame->onMouseDown(p, kLButton);
    EXPECT_FLOAT_EQ(slider->getValue(), 0.5f);
    CPoint far(200, 5);
    frame->onMouseMoved(far, kLButton);
    EXPECT_FLOAT_EQ(slider->getValue(), 1.0f);
    frame->onMouseUp(far, kLButton);
    EXPECT_EQ(slider->handlePosition(), 50);
    ASSERT_FALSE(listener.reports.empty());
    EXPECT_EQ(listener.reports.back().tag, 30);

    // The grab keeps its 5-pixel offset, so at 35 the left edge is 30, and the value is again 0.5.
    // The drawn handle covers x 30 but not 29.
    CPoint onHandle(55, 5); // grabbed 5 pixels into the handle: dragging 20 left moves it by 20
    frame->onMouseDown(onHandle, kLButton);
    CPoint left(35, 5);
    frame->onMouseMoved(left, kLButton);
    EXPECT_FLOAT_EQ(slider->getValue(), 0.5f);
    frame->onMouseUp(left, kLButton);

    COffscreenContext context(frame, 200, 100);
    frame->draw(&context);
    EXPECT_EQ(pixel(context, 30, 5), kWhiteCColor);
    EXPECT_EQ(pixel(context, 29, 5), kBlackCColor);
    kittest::writePngOnFailure(context);
}

TEST_F(FrameTest, TextEditReportsOnlyWhenTheEditEndsWithAnotherText) {
    auto* edit = new CTextEdit(CRect(10, 10, 100, 30), &listener, 22, "Init");
    frame->addView(edit);

    // A click after the typed text ends the edit with one report for tag 22. Typing the same text
    // again yields no second report.
    seam.typeText("Bass");
    click(20, 20);
    ASSERT_EQ(listener.reports.size(), 1u);
    EXPECT_EQ(listener.reports[0].tag, 22);
    EXPECT_EQ(edit->getText(), "Bass");
    EXPECT_FALSE(edit->isEditing());

    seam.typeText("Bass");
    click(20, 20);
    EXPECT_EQ(listener.reports.size(), 1u) << "the same text again: no report";

    // Nothing typed yet: the field keeps editing until the user clicks elsewhere.
    click(20, 20);
    EXPECT_TRUE(edit->isEditing());
    EXPECT_EQ(frame->getFocusView(), edit);
    click(150, 80);
    EXPECT_FALSE(edit->isEditing());
    EXPECT_EQ(frame->getFocusView(), nullptr);
    EXPECT_FALSE(seam.isEditingText());
    EXPECT_EQ(listener.reports.size(), 1u);
}

TEST_F(FrameTest, TextEditHoldsAtMost255BytesAndNeverCutsACharacter) {
    CTextEdit edit(CRect(0, 0, 10, 10), nullptr, 0);
    // Capped at 255 bytes. 254 bytes plus a two-byte character would make 256, so the whole
    // character is dropped rather than split. Null gives an empty text.
    edit.setText(std::string(300, 'a').c_str());
    EXPECT_EQ(edit.getText().size(), 255u);
    const std::string accented = std::string(254, 'a') + "\xC3\xA9"; // 254 + one 2-byte character
    edit.setText(accented.c_str());
    EXPECT_EQ(edit.getText(), std::string(254, 'a'));
    edit.setText(nullptr);
    EXPECT_EQ(edit.getText(), "");
}

TEST_F(FrameTest, TextEditRemovedWhileEditingLeavesNoFocusBehind) {
    auto* edit = new CTextEdit(CRect(10, 10, 100, 30), &listener, 20, "Bank");
    frame->addView(edit);
    click(20, 20);
    ASSERT_TRUE(edit->isEditing());
    // Removing with release while editing must clear the focus and end the text entry, so the next
    // click there reaches no deleted view.
    frame->removeView(edit, true);
    EXPECT_EQ(frame->getFocusView(), nullptr);
    EXPECT_FALSE(seam.isEditingText());
    click(20, 20);
    EXPECT_TRUE(listener.reports.empty());
}

TEST_F(FrameTest, ContainerHandsItsChildrenTheirOwnCoordinates) {
    struct Probe : CView {
        using CView::CView;
        CPoint pressedAt{-1, -1};
        CMouseEventResult onMouseDown(CPoint& where, const long&) override {
            pressedAt = where;
            return kMouseEventHandled;
        }
        void draw(CDrawContext* context) override {
            context->setFillColor(kYellowCColor);
            context->drawRect(size, kDrawFilled);
        }
    };
    // The container's origin is (50, 20), and the probe's rectangle is in container coordinates. A
    // click at (65, 35) arrives at the probe as (15, 15). Its frame rectangle is therefore (60,
    // 30, 80, 50).
    auto* container = new CViewContainer(CRect(50, 20, 150, 80), frame);
    auto* probe = new Probe(CRect(10, 10, 30, 30));
    container->addView(probe);
    frame->addView(container);
    // The size 7 covers the six letters and the terminating NUL.
    probe->setAttribute(kCViewTooltipAttribute, 7, "Filter");

    click(65, 35);
    EXPECT_EQ(probe->pressedAt, CPoint(15, 15));
    CRect r = probe->getViewSize();
    EXPECT_EQ(probe->localToFrame(r), CRect(60, 30, 80, 50));
    EXPECT_EQ(frame->getViewAt(CPoint(65, 35), true), probe);
    // (55, 25) is (5, 5) in the container, outside the probe, so the container itself is found and
    // no tooltip is given.
    EXPECT_EQ(frame->getViewAt(CPoint(55, 25), true), container);
    EXPECT_EQ(frame->getTooltipAt(CPoint(65, 35)), "Filter");
    EXPECT_EQ(frame->getTooltipAt(CPoint(55, 25)), "");
    EXPECT_EQ(probe->getFrame(), frame);

    COffscreenContext context(frame, 200, 100);
    frame->draw(&context);
    // Right and bottom edges are exclusive: (79, 49) is filled, (80, 50) is not.
    EXPECT_EQ(pixel(context, 60, 30), kYellowCColor);
    EXPECT_EQ(pixel(context, 79, 49), kYellowCColor);
    EXPECT_EQ(pixel(context, 80, 50), kBlackCColor);
    kittest::writePngOnFailure(context);
}

TEST_F(FrameTest, DirtyControlsBecomeTheInvalidAreaAndDrawingClearsThem) {
    auto* lamp = new CMovieBitmap(CRect(20, 5, 30, 15), nullptr, 40, 2, 10, nullptr);
    frame->addView(lamp);
    COffscreenContext context(frame, 200, 100);
    frame->draw(&context);
    EXPECT_EQ(frame->getInvalidRect(), kEmptyRect);

    lamp->setValue(1.0f);
    // The idle turns the dirty lamp into the frame's invalid area, exactly its rectangle. Drawing
    // that area clears both the lamp's flag and the invalid area.
    frame->idle();
    EXPECT_EQ(frame->getInvalidRect(), CRect(20, 5, 30, 15));
    frame->drawRect(&context, frame->getInvalidRect());
    EXPECT_FALSE(lamp->isDirty());
    EXPECT_EQ(frame->getInvalidRect(), kEmptyRect);
}

// A window paints every area it owes in one paint whose clip holds those areas and whose update
// rectangle is their bounding box. A control that changed since the idle, inside that box but in
// none of the areas, was not drawn: it stays owed, and the next idle asks for it.
TEST_F(FrameTest, AWindowsPaintLeavesADirtyControlBetweenItsAreasOwed) {
    CBitmap* strip = twoStateBitmap(10, 10);
    auto* lamp = new CMovieBitmap(CRect(50, 5, 60, 15), nullptr, 40, 2, 10, strip);
    strip->forget();
    frame->addView(lamp);
    juce::Image screen(juce::Image::RGB, 200, 100, true, juce::SoftwareImageType());
    // Paints like a window: the renderer clips to `areas`, and the update rectangle is the
    // bounding box of that clip. Drawn views are not marked clean, so a dirty control outside the
    // areas keeps its flag.
    const auto paint = [&](const juce::RectangleList<int>& areas) {
        juce::LowLevelGraphicsSoftwareRenderer renderer(screen, {0, 0}, areas);
        juce::Graphics g(renderer);
        const juce::Rectangle<int> clip = g.getClipBounds();
        CDrawContext context(g, CRect(0, 0, 200, 100));
        context.setMarksDrawnViews(false);
        const CRect update(clip.getX(), clip.getY(), clip.getRight(), clip.getBottom());
        context.setClipRect(update);
        frame->drawRect(&context, update);
    };
    paint(juce::RectangleList<int>({0, 0, 200, 100}));
    frame->idle();
    ASSERT_EQ(screen.getPixelAt(55, 10), juce::Colour(kRedCColor.red, kRedCColor.green, kRedCColor.blue));

    lamp->setValue(1.0f);
    juce::RectangleList<int> besides;
    // Areas at x 10..20 and 100..110: their box spans 10..110 and covers the lamp at 50..60, yet
    // neither area does.
    besides.add({10, 5, 10, 10});
    besides.add({100, 5, 10, 10});
    paint(besides);
    EXPECT_TRUE(lamp->isDirty()) << "the paint did not reach the lamp";
    // The idle turns the lamp back into the invalid area and clears its flag. A paint of that area
    // then shows the blue image.
    frame->idle();
    EXPECT_EQ(frame->getInvalidRect(), CRect(50, 5, 60, 15));
    EXPECT_FALSE(lamp->isDirty()) << "the idle asked for it";
    paint(juce::RectangleList<int>({50, 5, 10, 10}));
    EXPECT_EQ(screen.getPixelAt(55, 10), juce::Colour(kBlueCColor.red, kBlueCColor.green, kBlueCColor.blue));
}

TEST_F(FrameTest, RemovingWithReleaseDeletesAndWithoutKeepsTheView) {
    // Two views are created. The one removed with release is deleted and the other survives, so
    // the live count ends one higher. The final forget releases the kept view.
    const long before = CBaseObject::getLiveCount();
    auto* kept = new CView(CRect(0, 0, 10, 10));
    auto* dropped = new CView(CRect(0, 0, 10, 10));
    frame->addView(kept);
    frame->addView(dropped);
    // Adding a view already held fails; removing it a second time fails as well.
    EXPECT_FALSE(frame->addView(kept)) << "a view is held once";
    EXPECT_TRUE(frame->removeView(dropped, true));
    EXPECT_TRUE(frame->removeView(kept, false));
    EXPECT_FALSE(frame->removeView(kept, false));
    EXPECT_EQ(CBaseObject::getLiveCount(), before + 1);
    EXPECT_EQ(kept->getFrame(), nullptr);
    kept->forget();
}

TEST_F(FrameTest, WheelGoesToTheViewUnderThePointer) {
    CBitmap* handle = new CBitmap(kittest::makeImage(10, 10, [](int, int) { return kWhiteCColor; }));
    auto* slider = new CHorizontalSlider(CRect(10, 0, 60, 10), &listener, 30, 10, 50, handle, nullptr);
    handle->forget();
    frame->addView(slider);
    // A wheel delta of 2 over the slider moves it from 0 to 0.2. Over empty space the wheel is not
    // handled, yet the pointer location is still recorded.
    EXPECT_TRUE(frame->onWheel(CPoint(20, 5), 2.0f, 0));
    EXPECT_FLOAT_EQ(slider->getValue(), 0.2f);
    EXPECT_FALSE(frame->onWheel(CPoint(150, 50), 1.0f, 0));
    CPoint where;
    frame->getCurrentMouseLocation(where);
    EXPECT_EQ(where, CPoint(150, 50));
}

// An editor's frame that is resized carries its new size into the editor's rectangle, which the
// host reads (effEditGetRect) to size its window, also after a close for the next open.
TEST(EditorFrame, TheFramesSizeIsTheEditorsRectangle) {
    class Editor : public AEffGUIEditor {
    public:
        // ERect's fields are top, left, bottom, right, so the editor starts 1016 wide and 646
        // tall.
        Editor() : AEffGUIEditor(nullptr) { rect = ERect{0, 0, 646, 1016}; }
        bool open(void* ptr) override {
            AEffGUIEditor::open(ptr);
            // The frame is created at the rectangle's size with this editor as its owner. close
            // deletes it before the base close.
            frame = new CFrame(CRect(0, 0, rect.right, rect.bottom), ptr, this);
            return true;
        }
        void close() override {
            delete frame;
            frame = nullptr;
            AEffGUIEditor::close();
        }
        CRect read() {
            ERect* r = nullptr;
            EXPECT_TRUE(getRect(&r));
            return r ? CRect(r->left, r->top, r->right, r->bottom) : kEmptyRect;
        }
    } editor;
    ASSERT_TRUE(editor.open(nullptr));
    // Each resize must update the rectangle's bottom, which effEditGetRect hands to the host.
    for (CCoord height : {606, 1360, 348}) {
        editor.getFrame()->setSize(1016, height);
        EXPECT_EQ(editor.read(), CRect(0, 0, 1016, height));
    }
    editor.close();
    // After close the last size, 348, is still reported.
    EXPECT_EQ(editor.read(), CRect(0, 0, 1016, 348)) << "kept for the next open";
}

} // namespace

#include "platform/vstgui/CFrame.h"

#include "platform/vstgui/CControls.h"
#include "platform/vstgui/CDrawContext.h"
#include "platform/vstgui/CTooltipSupport.h"
#include "platform/vstgui/GuiRuntime.h"
#include "platform/vstgui/GuiSeam.h"
#include "platform/vstgui/NativeKeys.h"
#include "platform/vstgui/TextField.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <optional>
#include <utility>

namespace {

long buttonsOf(const juce::ModifierKeys& mods) {
    long buttons = 0;
    if (mods.isLeftButtonDown()) {
        buttons |= kLButton;
    }
    if (mods.isMiddleButtonDown()) {
        buttons |= kMButton;
    }
    if (mods.isRightButtonDown()) {
        buttons |= kRButton;
    }
    if (mods.isShiftDown()) {
        buttons |= kShift;
    }
    if (mods.isCtrlDown()) {
        buttons |= kControl;
    }
    if (mods.isAltDown()) {
        buttons |= kAlt;
    }
    return buttons;
}

juce::Rectangle<int> toJuceRect(const CRect& r) {
    return {static_cast<int>(r.left), static_cast<int>(r.top), static_cast<int>(r.width()),
            static_cast<int>(r.height())};
}

// One wheel notch as JUCE reports it on X11.
constexpr float kWheelNotch = 50.0f / 256.0f;

} // namespace

// The frame's window: a JUCE component inside the host's window, and the text field of a
// CTextEdit being edited.
class CFrame::Window : public juce::Component, public juce::TooltipClient {
public:
    Window(CFrame& frame, void* parentWindow) : frame(frame) {
        setOpaque(true);
        setWantsKeyboardFocus(false);
        const CRect& r = frame.getViewSize();
        setBounds(0, 0, static_cast<int>(r.width()), static_cast<int>(r.height()));
        addToDesktop(0, parentWindow);
        setVisible(true);
        if (auto* peer = getPeer()) {
            keys = std::make_unique<kit::NativeKeys>(reinterpret_cast<unsigned long>(peer->getNativeHandle()),
                                                     reinterpret_cast<unsigned long>(parentWindow));
        }
    }

    ~Window() override {
        keys.reset();
        textField.reset();
        retired.clear();
        removeFromDesktop();
    }

    void paint(juce::Graphics& g) override {
        const auto clip = g.getClipBounds();
        CDrawContext context(g, CRect(0, 0, getWidth(), getHeight()));
        // The clip is the bounding box of the areas the peer repaints: it proves no view drawn.
        context.setMarksDrawnViews(false);
        const CRect update(clip.getX(), clip.getY(), clip.getRight(), clip.getBottom());
        context.setClipRect(update);
        frame.drawRect(&context, update);
    }

    // While a dialog of the frame's own is up, the views take no mouse: a press is dropped, with its
    // release, and neither moves, drags nor the wheel reach them. The release of a press that came
    // before still goes where its press went. (While a menu is up, JUCE holds the mouse itself.)
    void mouseDown(const juce::MouseEvent& e) override {
        pressDropped = frame.hasOwnDialog(false);
        if (pressDropped) {
            return;
        }
        pressButtons = buttonsOf(e.mods);
        CPoint where(e.x, e.y);
        frame.onMouseDown(where,
                          pressButtons | (e.getNumberOfClicks() > 1 ? static_cast<long>(kDoubleClick) : 0L));
    }
    void mouseDrag(const juce::MouseEvent& e) override {
        if (frame.hasOwnDialog(false)) {
            return;
        }
        CPoint where(e.x, e.y);
        frame.onMouseMoved(where, buttonsOf(e.mods));
    }
    void mouseUp(const juce::MouseEvent& e) override {
        if (std::exchange(pressDropped, false)) {
            return;
        }
        CPoint where(e.x, e.y);
        frame.onMouseUp(where, pressButtons);
    }
    void mouseMove(const juce::MouseEvent& e) override {
        if (frame.hasOwnDialog(false)) {
            return;
        }
        CPoint where(e.x, e.y);
        frame.onMouseMoved(where, buttonsOf(e.mods));
    }
    // The pointer may come in without a move of its own (JUCE hands it over from another window
    // where it already was): it is where the enter says.
    void mouseEnter(const juce::MouseEvent& e) override { mouseMove(e); }
    void mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override {
        if (frame.hasOwnDialog(false)) {
            return;
        }
        const float distance = (wheel.isReversed ? -wheel.deltaY : wheel.deltaY) / kWheelNotch;
        frame.onWheel(CPoint(e.x, e.y), distance, buttonsOf(e.mods));
    }

    // Asked by every tooltip window of the process; answered to the frame's own only.
    juce::String getTooltip() override {
        const CTooltipSupport* tooltips = frame.getTooltipSupport();
        const auto p = pointerInWindow();
        if (!tooltips || !tooltips->isAsking() || frame.hasOwnDialog() || !p) {
            return {};
        }
        return juce::String::fromUTF8(frame.getTooltipAt(CPoint(p->x, p->y)).c_str());
    }

    /// Where the pointer is in the window; nothing when the X server says it is not over it. JUCE
    /// places every window it embeds in a host's at the place of the last one the pointer entered:
    /// another editor of the process would take the pointer over this one for a pointer over
    /// itself, at the same place (see NativeKeys.h). Over this window, the place is this one's.
    std::optional<juce::Point<int>> pointerInWindow() const {
        if (pointerAway()) {
            return std::nullopt;
        }
        return getMouseXYRelative();
    }

    void showTextField(CTextEdit& edit, const CRect& area, std::function<void(const std::string&)> done) {
        retireTextField();
        owner = &edit;
        answer = std::move(done);
        auto made = std::make_unique<kit::TextField>(edit);
        kit::TextField& field = *made;
        textField = std::move(made);
        field.setBounds(toJuceRect(area));
        const std::string original = edit.getText();
        field.onReturnKey = [this] { finish(textField->getText().toStdString()); };
        field.onFocusLost = [this] { finish(textField->getText().toStdString()); };
        field.onEscapeKey = [this, original] { finish(original); };
        addAndMakeVisible(field);
        field.startEditing();
    }

    void hideTextField(CTextEdit& edit) {
        if (owner == &edit) {
            retireTextField();
        }
    }

    /// The keys that reached the window since the last call go to the editor (or, when `toEditor`
    /// is false, back to the host's window); while a text field is being edited they are the
    /// field's (JUCE hands them to it).
    void takeKeys(bool toEditor) {
        if (!keys) {
            return;
        }
        const bool pointerWasOver = keys->hasPointer();
        keys->poll([this, toEditor](VstKeyCode& key, bool down) {
            if (textField) {
                return true;
            }
            if (!toEditor) {
                return false;
            }
            VSTGUIEditorInterface* editor = frame.getEditor();
            return editor ? editor->windowKey(key, down) : false;
        });
        if (!pointerWasOver && keys->hasPointer()) {
            pointerCameIn();
        }
    }

    // JUCE hands the pointer to the first window of its own list, from the top, that holds the
    // pointer's place, and places every embedded window where the last one entered is: another
    // editor's window above this one in that list takes the pointer that came into this one (its
    // hover, its tips), until a click here brings this one up. The pointer came in: this window
    // goes on top of the list, and JUCE hears where the pointer is.
    void pointerCameIn() {
        auto* peer = getPeer();
        if (!peer || juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown()) {
            return;
        }
        peer->handleBroughtToFront();
        peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, getMouseXYRelative().toFloat(),
                               juce::ModifierKeys::currentModifiers, juce::MouseInputSource::defaultPressure,
                               juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
    }

    bool isViewable() const { return !keys || keys->isViewable(); }
    /// Whether the X server says the pointer is away from the window (read at the last idle).
    bool pointerAway() const { return keys && !keys->hasPointer(); }

    const CTextEdit* textFieldOwner() const { return owner; }
    void dropTextField() { retireTextField(); }

    // Text fields are not deleted from their own callbacks: they wait here until the next idle.
    void collectRetired() { retired.clear(); }

private:
    void finish(const std::string& text) {
        if (!answer) {
            return;
        }
        auto done = std::move(answer);
        answer = nullptr;
        done(text);
    }

    void retireTextField() {
        answer = nullptr;
        owner = nullptr;
        if (!textField) {
            return;
        }
        textField->onReturnKey = nullptr;
        textField->onFocusLost = nullptr;
        textField->onEscapeKey = nullptr;
        textField->setVisible(false);
        removeChildComponent(textField.get());
        retired.push_back(std::move(textField));
    }

    CFrame& frame;
    long pressButtons = 0;
    bool pressDropped = false;
    std::unique_ptr<juce::TextEditor> textField;
    CTextEdit* owner = nullptr;
    std::function<void(const std::string&)> answer;
    std::vector<std::unique_ptr<juce::TextEditor>> retired;
    std::unique_ptr<kit::NativeKeys> keys;
};

CFrame::CFrame(const CRect& size, void* systemWindow, VSTGUIEditorInterface* editor)
    : CViewContainer(size, nullptr), systemWindow(systemWindow), editor(editor) {
    pParentFrame = this;
    if (systemWindow && kit::GuiRuntime::isDisplayAvailable()) {
        kit::GuiRuntime::prepareDisplay();
        kit::GuiRuntime::start();
        window = std::make_unique<Window>(*this, systemWindow);
    }
}

CFrame::~CFrame() {
    kit::dismissDialogsOf(this);
    focusView = nullptr;
    removeAll(true);
    if (tooltipSupport) {
        tooltipSupport->frameGone();
    }
    if (window) {
        window.reset();
        kit::GuiRuntime::stop();
    }
}

juce::Component* CFrame::getComponent() const {
    return window.get();
}

bool CFrame::isWindowViewable() const {
    return !window || window->isViewable();
}

void CFrame::idle(bool takeKeys) {
    // Keys first: what they change is painted below.
    if (window) {
        window->takeKeys(takeKeys);
        // A tip of this frame's never stays once the pointer left (JUCE's tooltip window leaves it
        // up while the pointer is over another window of the process).
        if (tooltipSupport && window->pointerAway()) {
            tooltipSupport->hideTip();
        }
    }
    forEachDirtyView([this](CView* view) {
        CRect r = view->getViewSize();
        invalidRect(view->localToFrame(r));
        // The area is now owed a paint, whichever paint comes first: the view counts as drawn (a
        // window's paint proves nothing, see CDrawContext::marksDrawnViews).
        view->setDirty(false);
    });
    if (window) {
        window->collectRetired();
        if (auto* peer = window->getPeer()) {
            peer->performAnyPendingRepaintsNow();
        }
    }
}

bool CFrame::setSize(CCoord width, CCoord height) {
    size.right = size.left + width;
    size.bottom = size.top + height;
    mouseableArea = size;
    if (window) {
        window->setSize(static_cast<int>(width), static_cast<int>(height));
    }
    // The editor's rectangle follows, so that a host asking for it (effEditGetRect, also before
    // the next open) sizes its window to what the frame shows.
    if (editor) {
        editor->frameResized(width, height);
    }
    return true;
}

bool CFrame::getPosition(CCoord& x, CCoord& y) const {
    if (!window) {
        return false;
    }
    const auto p = window->getScreenPosition();
    x = p.x;
    y = p.y;
    return true;
}

bool CFrame::hasOwnDialog(bool withMenus) const {
    return kit::hasDialogOf(this, withMenus);
}

void CFrame::hideTooltips() const {
    if (tooltipSupport) {
        tooltipSupport->hideTip();
    }
}

bool CFrame::getCurrentMouseLocation(CPoint& where) const {
    if (hasOwnDialog()) {
        where = CPoint(-1, -1);
        return false;
    }
    if (window) {
        const auto p = window->pointerInWindow();
        if (!p) {
            where = CPoint(-1, -1);
            return false;
        }
        where = CPoint(p->x, p->y);
    } else {
        where = mouseLocation;
    }
    return true;
}

long CFrame::getCurrentMouseButtons() const {
    return window ? buttonsOf(juce::ModifierKeys::getCurrentModifiersRealtime()) : mouseButtons;
}

void CFrame::invalidRect(const CRect& rect) {
    if (rect.isEmpty()) {
        return;
    }
    if (window) {
        window->repaint(toJuceRect(rect));
    } else {
        invalidArea.unite(rect);
    }
}

void CFrame::drawRect(CDrawContext* context, const CRect& updateRect) {
    CViewContainer::drawRect(context, updateRect);
    CRect covered = invalidArea;
    if (covered.bound(updateRect) == invalidArea) {
        invalidArea = kEmptyRect;
    }
}

CMouseEventResult CFrame::onMouseDown(CPoint& where, const long& buttons) {
    mouseLocation = where;
    mouseButtons = buttons;
    if (focusView && getViewAt(where, true) != focusView) {
        focusView->looseFocus();
    }
    return CViewContainer::onMouseDown(where, buttons);
}

CMouseEventResult CFrame::onMouseUp(CPoint& where, const long& buttons) {
    mouseLocation = where;
    mouseButtons = 0;
    return CViewContainer::onMouseUp(where, buttons);
}

CMouseEventResult CFrame::onMouseMoved(CPoint& where, const long& buttons) {
    mouseLocation = where;
    mouseButtons = buttons;
    return CViewContainer::onMouseMoved(where, buttons);
}

bool CFrame::onWheel(const CPoint& where, const float& distance, const long& buttons) {
    mouseLocation = where;
    return CViewContainer::onWheel(where, distance, buttons);
}

void CFrame::setFocusView(CView* view) {
    if (view == focusView) {
        return;
    }
    CView* previous = focusView;
    focusView = view;
    if (previous) {
        previous->looseFocus();
    }
}

std::string CFrame::getTooltipAt(const CPoint& where) const {
    const CView* view = getViewAt(where, true);
    return view ? view->getTooltipText() : std::string();
}

void CFrame::showTextField(CTextEdit& edit, const CRect& area, std::function<void(const std::string&)> done) {
    if (window) {
        window->showTextField(edit, area, std::move(done));
    }
}

void CFrame::hideTextField(CTextEdit& edit) {
    if (window) {
        window->hideTextField(edit);
    }
}

void CFrame::viewRemoved(CView* view) {
    const auto inside = [view](const CView* v) {
        for (; v; v = v->getParentView()) {
            if (v == view) {
                return true;
            }
        }
        return false;
    };
    if (window && inside(window->textFieldOwner())) {
        window->dropTextField();
    }
    if (inside(focusView)) {
        focusView = nullptr;
    }
}

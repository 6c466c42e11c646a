/*
 * Builds the popup around one AMidiLearnPanel. The constructor sizes the window from the panel
 * plus a frame, and places the panel and a close button in it. The two open functions create and
 * position a window and hand it to a panel for showing. close hides it through its container and
 * ends the panel's learning, and the closed flag makes close run at most once. Freeing is
 * separate: the destructor deletes only the children the constructor made.
 */
#include "editor/learn/AMidiLearnWindow.h"

#include "editor/learn/AMidiLearnPanel.h"
#include "platform/vstgui/CBitmap.h"
#include "platform/vstgui/CDrawContext.h"
#include "widgets/AAssignableComponent.h"
#include "widgets/BitmapManager.h"
#include "widgets/InstrumentInterface.h"

namespace {

constexpr int kCloseButtonSize = 12;
constexpr int kCloseButtonBitmapSize = 13;
constexpr int kCloseButtonInset = 16;
constexpr int kCloseButtonTop = 2;
constexpr CRect kTitleBox(0, 0, 132, 16);
constexpr int kTitleFontSize = 12;

} // namespace

AMidiLearnWindow::AMidiLearnWindow(InstrumentInterface* instrument, int parameter, int minId, int maxId)
    : AWindow(instrument, instrument ? instrument->getGuiInterface() : nullptr),
      panel(new AMidiLearnPanel(instrument, parameter, minId, maxId)),
      background(BitmapManager::getBitmap(kBackgroundBitmap)),
      closeStyle(new AButtonStyle(BitmapManager::getBitmap(kCloseButtonBitmap), kCloseButtonBitmapSize,
                                  kCloseButtonBitmapSize, nullptr, nullptr)),
      closeButton(new AButton(closeStyle, instrument)) {
    // With the panel's 272 x 94 this gives 272 + 8 = 280 by 94 + 20 = 114.
    width = panel->getWidth() + kExtraWidth;
    height = panel->getHeight() + kExtraHeight;
    panel->setLocation(kPanelX, kPanelY);
    addComponent(panel);
    // For the 280-wide window this puts the 12 x 12 hit area at (264, 2), while the style's bitmap
    // frames are 13 pixels.
    closeButton->setBounds(width - kCloseButtonInset, kCloseButtonTop, kCloseButtonSize, kCloseButtonSize);
    closeButton->setListener(this);
    addComponent(closeButton);
}

AMidiLearnWindow::~AMidiLearnWindow() {
    delete closeButton;
    delete closeStyle;
    delete panel;
}

AMidiLearnWindow* AMidiLearnWindow::open(InstrumentInterface* instrument, APanel* host, CPoint where,
                                         int parameter, int minId, int maxId) {
    // The caller owns the result whether or not it is shown; with a null host it is only created
    // and placed.
    auto* window = new AMidiLearnWindow(instrument, parameter, minId, maxId);
    window->setLocation(static_cast<int>(where.x), static_cast<int>(where.y));
    if (host) {
        host->showWindow(window);
    }
    return window;
}

AMidiLearnWindow* AMidiLearnWindow::open(InstrumentInterface* instrument, AAssignableComponent* widget,
                                         int parameter, int minId, int maxId) {
    auto* window = new AMidiLearnWindow(instrument, parameter, minId, maxId);
    if (!widget) {
        return window;
    }
    // The side is chosen from the widget's absolute position but applied to its container-relative
    // x and y. For example, absolute x 600 > 500 puts the window at widget x - 280, and absolute y
    // 200 > 160 puts it at widget y - 114.
    const int wx = widget->getAbsolutePosX(true) > kOpenLeftBeyondX ? widget->getX() - window->getWidth()
                                                                    : widget->getX() + widget->getWidth();
    const int wy = widget->getAbsolutePosY(true) > kOpenAboveBeyondY ? widget->getY() - window->getHeight()
                                                                     : widget->getY() + widget->getHeight();
    window->setLocation(wx, wy);
    // Shown only when the widget's container is an APanel; otherwise the window is returned placed
    // but not shown.
    if (auto* host = dynamic_cast<APanel*>(widget->getContainer())) {
        host->showWindow(window);
    }
    widget->setDragged(true);
    return window;
}

void AMidiLearnWindow::close() {
    if (closed) {
        return;
    }
    // Set before anything else, so a second call returns at once.
    closed = true;
    // The root holds a shown window (the panel that asked for it may be gone by now).
    if (auto* root = dynamic_cast<APanel*>(getContainer())) {
        root->hideWindow(this);
    }
    // The panel's learning ends even when the window had no APanel container to hide it.
    panel->close();
}

bool AMidiLearnWindow::canAutoHide() {
    return false;
}

void AMidiLearnWindow::paint(CDrawContext* context, int px, int py) {
    if (background) {
        // The background bitmap is drawn from its origin into the window's full 280 x 114 area.
        background->draw(context, CRect(px, py, px + width, py + height), CPoint(0, 0));
    }
    context->setFontColor(kWhiteCColor);
    context->setFont(kNormalFontSmall, kTitleFontSize, 0);
    // The title is centred in a 132 x 16 box at the window's top-left; the base paint then draws
    // the panel and the close button over it.
    context->drawString(
        kTitle, CRect(px + kTitleBox.left, py + kTitleBox.top, px + kTitleBox.right, py + kTitleBox.bottom),
        false, kCenterText);
    AWindow::paint(context, px, py);
}

void AMidiLearnWindow::buttonPressed(AButton* button, long) {
    if (button == closeButton) {
        close();
    }
}

// Nothing happens on release; the close button acts on the press.
void AMidiLearnWindow::buttonReleased(AButton*) {}

/*
 * Jack behaviour shared by inputs and outputs. A press on an enabled jack either starts a cable
 * drag in the connection model or opens that jack's menu, and later drags and releases are passed
 * on in content coordinates. Painting draws the panel background, then a filmstrip frame, then the
 * highlight outline. Input jacks read their plugged state from the instrument parameter on every
 * paint.
 */
#include "cables/ACable.h"

#include "cables/ACableConnectorStyle.h"
#include "cables/CableConnectionManager.h"
#include "platform/vstgui/CBitmap.h"
#include "platform/vstgui/CDrawContext.h"
#include "widgets/APanel.h"
#include "widgets/GuiInterface.h"
#include "widgets/InstrumentInterface.h"

// ---------------------------------------------------------------------------------------------
// ACable

ACable::ACable(ACableConnectorStyle* style, InstrumentInterface* instrument, int32_t id, const char* name,
               int32_t signalType, bool assignable)
    : AAssignableComponent(assignable), instrument(instrument),
      connectionManager(instrument ? instrument->getConnectionManager() : nullptr), style(style), id(id),
      name(name ? name : ""), signalType(signalType) {
    userId = id;
    width = style->width;
    height = style->height;
}

ACable::~ACable() = default;

void ACable::setHighLight(bool value) {
    highlighted = value;
    repaint();
}

int ACable::getCentreX() {
    return getAbsolutePosX(false) + width / 2;
}

int ACable::getCentreY() {
    return getAbsolutePosY(false) + height / 2;
}

void ACable::pressCable(int mx, int my, long buttons) {
    if (!connectionManager) {
        return;
    }
    // Both bits are tested together, so shift alone sends even an audio jack to the menu. Any
    // signal type other than exactly CABLE_TYPE_AUDIO always opens the menu.
    if ((buttons & (kRButton | kShift)) == 0 && signalType == CABLE_TYPE_AUDIO) {
        startCable(contentX(mx), contentY(my));
    } else {
        openConnectionMenu();
    }
}

bool ACable::mousePressed(int mx, int my, long buttons) {
    if (!enabled) {
        return false;
    }
    // The press is consumed even without a connection model, in which case pressCable does
    // nothing.
    pressCable(mx, my, buttons);
    return true;
}

// There is no enabled check here, so disabled output jacks still pass drags on; ACableInput adds
// the check for inputs.
bool ACable::mouseDragged(int mx, int my) {
    if (connectionManager) {
        connectionManager->dragCable(contentX(mx), contentY(my));
    }
    return true;
}

bool ACable::mouseReleased(int mx, int my) {
    if (connectionManager) {
        connectionManager->endCable(contentX(mx), contentY(my));
    }
    return true;
}

void ACable::paintJack(CDrawContext* context, int px, int py, int frame, int outlineGrow) {
    const CRect r(px, py, px + style->width, py + style->height);
    // The background goes first so that keyed-out pixels of the frame show the panel behind the
    // jack; this happens only when the container is an APanel.
    if (auto* panel = dynamic_cast<APanel*>(container)) {
        panel->paintBack(context, r, CPoint(x, y), 255);
    }
    if (style->bitmap) {
        // Frames are stacked vertically: with a style 20 pixels high, frame 1 is read from source
        // y 20.
        const CPoint source(0, static_cast<CCoord>(frame) * style->height);
        if (style->transparent) {
            style->bitmap->drawTransparent(context, r, source);
        } else {
            style->bitmap->draw(context, r, source);
        }
    }
    if (highlighted) {
        context->setFrameColor(kHighlightColor);
        // With outlineGrow 0, the ellipse spans width - 1 by height - 1 and stays inside the
        // jack's rectangle.
        context->drawEllipse(
            CRect(px, py, px + style->width - 1 + outlineGrow, py + style->height - 1 + outlineGrow),
            kDrawStroked);
    }
}

// ---------------------------------------------------------------------------------------------
// ACableInput

ACableInput::ACableInput(ACableConnectorStyle* style, InstrumentInterface* instrument, int32_t id,
                         const char* name, int32_t signalType)
    : ACable(style, instrument, id, name, signalType, true) {
    componentType = kInputJack;
    if (GuiInterface* gui = instrument ? instrument->getGuiInterface() : nullptr) {
        // Registering under the cable parameter id makes changes to that parameter reach
        // setParameter, which repaints.
        gui->addParameterListener(id, this);
    }
}

ACableInput::~ACableInput() {
    if (registry) {
        registry->unregisterConnector(this);
    }
}

void ACableInput::startCable(int cx, int cy) {
    connectionManager->startCable(this, cx, cy);
}

void ACableInput::openConnectionMenu() {
    connectionManager->connectionMenu(this);
}

void ACableInput::setParameter(int, float) {
    repaint();
}

void ACableInput::setHighlight(float) {}

void ACableInput::disconnect() {
    // A value of -1.0 means no output is connected.
    CableConnectionManager::writeConnection(instrument, id, -1.0f);
}

int32_t ACableInput::getConnection() {
    return CableConnectionManager::connectionOf(instrument->getParameter(id));
}

void ACableInput::paint(CDrawContext* context, int px, int py) {
    // Frame 1 is shown only when the style has a plugged frame and a connection exists; otherwise
    // frame 0 is shown.
    const bool plugged = style->showConnectedFrame && getConnection() >= 0;
    paintJack(context, px, py, plugged ? 1 : 0, 0);
}

bool ACableInput::mouseDragged(int mx, int my) {
    return enabled && ACable::mouseDragged(mx, my);
}

// ---------------------------------------------------------------------------------------------
// ACableOutput

ACableOutput::ACableOutput(ACableConnectorStyle* style, InstrumentInterface* instrument, int32_t outputId,
                           const char* name, int32_t signalType)
    : ACable(style, instrument, outputId, name, signalType, true) {
    componentType = kOutputJack;
}

ACableOutput::~ACableOutput() {
    if (registry) {
        registry->unregisterConnector(this);
    }
}

void ACableOutput::startCable(int cx, int cy) {
    connectionManager->startCable(this, cx, cy);
}

void ACableOutput::openConnectionMenu() {
    connectionManager->connectionMenu(this);
}

// Outputs have no parameter to show, so incoming values are ignored.
void ACableOutput::setParameter(int, float) {}

void ACableOutput::setHighlight(float) {}

void ACableOutput::paint(CDrawContext* context, int px, int py) {
    paintJack(context, px, py, 0, 0);
}

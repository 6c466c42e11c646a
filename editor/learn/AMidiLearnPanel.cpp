/*
 * Builds and drives the editing panel for one parameter's MIDI control. The constructor creates
 * the styles and widgets. getState reads the parameter's state, type, id and range from the
 * instrument into fields, and showCtrlValue pushes those fields into the widgets, so getState must
 * run before showCtrlValue for the widgets to match the instrument. List picks and button presses
 * change controlType and controlId, then go through assignAndShow, so what ends up shown is the
 * instrument's answer rather than the edit itself. idle repeats the read-and-show pair on every
 * tick, which is how assignments made by learning appear without any callback.
 */
#include "editor/learn/AMidiLearnPanel.h"

#include "platform/vstgui/CDrawContext.h"
#include "widgets/ADisplay.h"
#include "widgets/ASlider.h"
#include "widgets/BitmapManager.h"
#include "widgets/InstrumentInterface.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Places of the children and of the labels, panel coordinates.
constexpr CRect kCCChoiceBox(8, 68, 8 + 91, 68 + 21);
constexpr CRect kStateDisplayBox(8, 28, 8 + 100, 28 + 20);
constexpr CRect kClearButtonBox(133, 28, 133 + 64, 28 + 20);
constexpr CPoint kMinSliderAt(208, 28);
constexpr CPoint kMaxSliderAt(238, 28);
constexpr CRect kNRPNToggleBox(8, 50, 8 + 13, 50 + 13);
// Same rectangle as kCCChoiceBox: the MSB list sits where the CC list does, and showCtrlValue
// keeps only one of the two visible.
constexpr CRect kMSBChoiceBox(8, 68, 8 + 91, 68 + 21);
constexpr CRect kLSBChoiceBox(108, 68, 108 + 91, 68 + 21);

constexpr CRect kLearningLabel(8, 8, 208, 28);
constexpr CRect kMinLabel(208, 8, 238, 28);
constexpr CRect kMaxLabel(233, 8, 263, 28);
constexpr CRect kNRPNLabel(26, 44, 190, 70);
constexpr int kLabelFontSize = 10;
constexpr const char* kLearningText = "Learning:   ";

// The lists: the kit's normal font at 10 points, white, black while disabled.
constexpr int kChoiceFontSize = 10;
// The state text: 10 points, left-aligned, over the window's background.
constexpr int kDisplayWidth = 50;
constexpr int kDisplayHeight = 60;
constexpr int kDisplayFontSize = 10;
// The sliders: a 22 x 61 track, the handle between x 5..16 and 1..8 below the cursor line,
// 52 pixels of travel, continuous.
constexpr int kSliderWidth = 22;
constexpr int kSliderHeight = 61;
constexpr int kHandleLeft = 16;
constexpr int kHandleTop = 8;
constexpr int kHandleRight = 5;
constexpr int kHandleBottom = 1;
constexpr int kSliderTravel = 52;
// The NRPN MSB of an id, as bits 7..13 of (id - 128).
constexpr int kMSBBits = 0x3F80;
// The state text plus its terminator must fit in kStateTextBufferSize characters; a longer text
// stops the build.
static_assert(std::char_traits<char>::length(AMidiLearnPanel::kStateNotAssignedText) <
              AMidiLearnPanel::kStateTextBufferSize);

// Shifts a panel-coordinate box by the drawing offset (px, py), which is how paintLabels turns
// label boxes into context coordinates.
CRect moved(const CRect& r, int px, int py) {
    return CRect(r.left + px, r.top + py, r.right + px, r.bottom + py);
}

// Turns a corner-to-corner CRect into setBounds' x, y, width, height form, truncating each value
// to int.
void place(AComponent* widget, const CRect& box) {
    widget->setBounds(static_cast<int>(box.left), static_cast<int>(box.top), static_cast<int>(box.getWidth()),
                      static_cast<int>(box.getHeight()));
}

// The texts of a label table, for the list's style (which copies them).
std::vector<const char*> textsOf(const std::vector<std::string>& labels) {
    // The pointers point into the strings of `labels`, so they are valid only while that vector
    // lives unchanged; choiceStyle hands them on at once.
    std::vector<const char*> texts;
    texts.reserve(labels.size());
    for (const std::string& label : labels) {
        texts.push_back(label.c_str());
    }
    return texts;
}

// The style is created on the heap and owned by the caller; the panel deletes its three list
// styles in its destructor.
AChoiceStyle* choiceStyle(const std::vector<std::string>& labels) {
    const std::vector<const char*> texts = textsOf(labels);
    return new AChoiceStyle(texts.data(), static_cast<int>(texts.size()), kNormalFont, kChoiceFontSize, 0,
                            kWhiteCColor, kBlackCColor,
                            BitmapManager::getBitmap(AMidiLearnPanel::kChoiceBitmap));
}

} // namespace

// Formats each index 0..count-1 into a 32-byte buffer, which snprintf truncates if needed. For
// example, ("MSB #%d", 128) gives "MSB #0" .. "MSB #127", and a count of 0 gives an empty table.
std::vector<std::string> AMidiLearnPanel::makeLabels(const char* format, int count) {
    std::vector<std::string> labels;
    labels.reserve(static_cast<std::size_t>(count));
    char text[32];
    for (int i = 0; i < count; ++i) {
        std::snprintf(text, sizeof(text), format, i);
        labels.emplace_back(text);
    }
    return labels;
}

// Styles are made before the widgets that use them. getState and showCtrlValue run last, because
// showCtrlValue touches every widget.
AMidiLearnPanel::AMidiLearnPanel(InstrumentInterface* instrument, int parameter, int minId, int maxId)
    : APanel(instrument, instrument ? instrument->getGuiInterface() : nullptr), parameter(parameter),
      minId(minId), maxId(maxId) {
    width = kWidth;
    height = kHeight;
    // The instrument's text buffer is overwritten by its next call: copied now, bounded.
    if (const char* name = instrument->ParamName(parameter)) {
        // strnlen stops at kMaxNameLength, so a longer name is cut to 255 characters; a null name
        // leaves parameterName empty.
        parameterName.assign(name, strnlen(name, kMaxNameLength));
    }

    ccLabels = makeLabels("Control #%d", kNumCC);
    msbLabels = makeLabels("MSB #%d", kNumNRPNVal);
    lsbLabels = makeLabels("LSB #%d", kNumNRPNVal);

    ccStyle = choiceStyle(ccLabels);
    msbStyle = choiceStyle(msbLabels);
    lsbStyle = choiceStyle(lsbLabels);
    // The two display styles differ only in text colour (white or grey); showCtrlValue switches
    // the display between them to mark the state.
    assignedStyle =
        new ADisplayStyle(nullptr, kDisplayWidth, kDisplayHeight, kDisplayFontSize, kWhiteCColor, 0, 0);
    unassignedStyle =
        new ADisplayStyle(nullptr, kDisplayWidth, kDisplayHeight, kDisplayFontSize, kGreyCColor, 0, 0);
    clearStyle = new AButtonStyle(BitmapManager::getBitmap(kClearButtonBitmap),
                                  static_cast<int>(kClearButtonBox.getWidth()),
                                  static_cast<int>(kClearButtonBox.getHeight()), nullptr, nullptr);
    toggleStyle = new AButtonStyle(BitmapManager::getBitmap(kNRPNToggleBitmap),
                                   static_cast<int>(kNRPNToggleBox.getWidth()),
                                   static_cast<int>(kNRPNToggleBox.getHeight()), nullptr, nullptr);
    sliderStyle =
        new ASliderStyle(BitmapManager::getBitmap(kSliderTrackBitmap),
                         BitmapManager::getBitmap(kSliderHandleBitmap), kSliderWidth, kSliderHeight,
                         kHandleLeft, kHandleTop, kHandleRight, kHandleBottom, kSliderTravel, 0, nullptr);

    ccChoice = new AChoice(ccStyle, this);
    place(ccChoice, kCCChoiceBox);
    addComponent(ccChoice);

    // Starts out as assigned; the showCtrlValue call at the end of the constructor replaces the
    // style and text if the parameter has no control.
    stateDisplay = new ADisplay(assignedStyle, kStateAssignedText, false);
    place(stateDisplay, kStateDisplayBox);
    addComponent(stateDisplay);

    clearButton = new AButton(clearStyle, instrument);
    place(clearButton, kClearButtonBox);
    clearButton->setVisible(true);
    // Status 0 is the released look: buttonPressed sets 1 on a press of clear, and buttonReleased
    // sets 0 again.
    clearButton->setStatus(0);
    clearButton->setListener(this);
    addComponent(clearButton);

    // Both sliders share one style. Each is bound to its own parameter id, through which the
    // slider writes its value to the instrument.
    minSlider = new ASlider(sliderStyle, instrument, minId, false);
    minSlider->setLocation(static_cast<int>(kMinSliderAt.x), static_cast<int>(kMinSliderAt.y));
    addComponent(minSlider);

    maxSlider = new ASlider(sliderStyle, instrument, maxId, false);
    maxSlider->setLocation(static_cast<int>(kMaxSliderAt.x), static_cast<int>(kMaxSliderAt.y));
    addComponent(maxSlider);

    // The toggle's status records the type on show (1 for NRPN, 0 for CC); buttonPressed reads it
    // to decide which way to flip.
    nrpnToggle = new AButton(toggleStyle, instrument);
    place(nrpnToggle, kNRPNToggleBox);
    nrpnToggle->setListener(this);
    addComponent(nrpnToggle);

    msbChoice = new AChoice(msbStyle, this);
    place(msbChoice, kMSBChoiceBox);
    addComponent(msbChoice);

    lsbChoice = new AChoice(lsbStyle, this);
    place(lsbChoice, kLSBChoiceBox);
    addComponent(lsbChoice);

    getState();
    showCtrlValue();
}

AMidiLearnPanel::~AMidiLearnPanel() {
    // Each widget leaves the panel as it goes; the styles after the widgets that draw with them.
    for (AComponent* widget : std::initializer_list<AComponent*>{
             ccChoice, stateDisplay, clearButton, minSlider, maxSlider, nrpnToggle, msbChoice, lsbChoice}) {
        delete widget;
    }
    delete ccStyle;
    delete msbStyle;
    delete lsbStyle;
    delete assignedStyle;
    delete unassignedStyle;
    delete clearStyle;
    delete toggleStyle;
    delete sliderStyle;
}

void AMidiLearnPanel::close() {
    if (instrument->isLearningControl()) {
        parameter = -1;
        instrument->startLearningControl(-1);
    }
}

// A negative id from the instrument means no control. In that case controlType keeps its previous
// value, so the panel keeps showing the last type's lists. The range is still read for that type
// and for the capped id.
void AMidiLearnPanel::getState() {
    const int id = instrument->getControlId(parameter);
    if (id < 0) {
        state = kUnassigned;
    } else {
        controlType = instrument->getControlType(parameter);
        state = kAssigned;
    }
    // Caps the id at the last NRPN id; a negative id (unassigned) passes through unchanged and
    // stays -1.
    controlId = std::min(id, ControlMap::kLastNRPNId);
    const Type type = static_cast<Type>(controlType);
    minimum = instrument->getControlMin(type, controlId, parameter);
    maximum = instrument->getControlMax(type, controlId, parameter);
}

// A controlType that is neither CC nor NRPN changes neither the list visibility nor the sliders;
// only the state text is refreshed.
void AMidiLearnPanel::showCtrlValue() {
    if (controlType == kTypeCC) {
        ccChoice->setVisible(true);
        msbChoice->setVisible(false);
        lsbChoice->setVisible(false);
    } else if (controlType == kTypeNRPN) {
        ccChoice->setVisible(false);
        msbChoice->setVisible(true);
        lsbChoice->setVisible(true);
    }

    const bool assigned = state == kAssigned;
    ADisplayStyle* style = assigned ? assignedStyle : unassignedStyle;
    const char* text = assigned ? kStateAssignedText : kStateNotAssignedText;
    // Style and text are replaced only when they differ, so an idle tick with nothing new leaves
    // the display untouched.
    if (stateDisplay->getStyle() != style) {
        stateDisplay->setStyle(style);
    }
    if (std::strcmp(stateDisplay->getText(), text) != 0) {
        stateDisplay->setText(text);
    }

    if (controlType == kTypeCC) {
        ccChoice->setValue(controlId);
        nrpnToggle->setStatus(0);
    } else if (controlType == kTypeNRPN) {
        // For example, id 517 gives nrpn 389, so LSB 389 % 128 = 5 and MSB 389 / 128 = 3. An id
        // below the first NRPN, such as -1, shows MSB 0 and LSB 0.
        const int nrpn = controlId >= ControlMap::kFirstNRPNId ? controlId - ControlMap::kFirstNRPNId : 0;
        lsbChoice->setValue(nrpn % kNumNRPNVal);
        msbChoice->setValue(nrpn / kNumNRPNVal);
        nrpnToggle->setStatus(1);
    } else {
        // Without a known type there is no range to show, so the sliders keep their values.
        return;
    }
    minSlider->setParameter(minId, minimum);
    maxSlider->setParameter(maxId, maximum);
}

// The instrument may refuse the mapping, so getState overwrites state, type and id with whatever
// the instrument then reports.
void AMidiLearnPanel::assignAndShow() {
    state = kAssigned;
    instrument->assignControl(static_cast<Type>(controlType), controlId, parameter);
    // What the instrument answers now: the control just assigned, or, where the parameter cannot
    // be mapped, what it had.
    getState();
    showCtrlValue();
}

void AMidiLearnPanel::choiceChanged(AChoice* choice, int index) {
    if (choice == ccChoice) {
        // An index past the list is clamped: 130 becomes controller 119.
        controlId = std::clamp(index, 0, kNumCC - 1);
        controlType = kTypeCC;
    } else if (choice == msbChoice) {
        // The LSB of the present id stays (a negative id has none).
        const int lsb = controlId >= 0 ? controlId % kNumNRPNVal : 0;
        // For example, CC 7 with MSB 2 picked gives 128 + 256 + 7 = 391, while NRPN 517 (LSB 5)
        // with MSB 3 picked gives 517 again.
        controlId = ControlMap::kFirstNRPNId + kNumNRPNVal * (index % kNumNRPNVal) + lsb;
        controlType = kTypeNRPN;
    } else if (choice == lsbChoice) {
        // The MSB of the present NRPN stays; an id below the NRPNs has MSB 0, as the list shows.
        const int msbBits =
            controlId >= ControlMap::kFirstNRPNId ? (controlId - ControlMap::kFirstNRPNId) & kMSBBits : 0;
        // For example, NRPN 517: (517 - 128) & 0x3F80 = 384 keeps MSB 3 in place, and picking LSB
        // 9 gives 128 + 384 + 9 = 521.
        controlId = ControlMap::kFirstNRPNId + msbBits + index % kNumNRPNVal;
        controlType = kTypeNRPN;
    } else {
        return;
    }
    assignAndShow();
}

void AMidiLearnPanel::buttonPressed(AButton* button, long) {
    if (button == nrpnToggle) {
        // The press flips the type the toggle shows. Controller c and the NRPN of MSB 0 and LSB c
        // stand for each other, so the id stays one the configuration can hold: a controller
        // becomes that NRPN, an NRPN the controller of its LSB (within the CC list).
        controlType = nrpnToggle->getStatus() == 1 ? kTypeCC : kTypeNRPN;
        if (controlId < 0) {
            // An unassigned id of -1 becomes 0 here, so it turns into NRPN 128 or CC 0.
            controlId = 0;
        }
        if (controlType == kTypeNRPN && controlId < ControlMap::kFirstNRPNId) {
            controlId += ControlMap::kFirstNRPNId;
        } else if (controlType == kTypeCC && controlId >= ControlMap::kFirstNRPNId) {
            // For example, NRPN 517 gives (389 % 128) = 5, so CC 5. An NRPN with LSB 125 gives
            // min(125, 119) = CC 119, the last list entry.
            controlId = std::min((controlId - ControlMap::kFirstNRPNId) % kNumNRPNVal, kNumCC - 1);
        }
        assignAndShow();
    } else if (button == clearButton) {
        try {
            instrument->clearControl(parameter);
        } catch (...) {
            // Nothing is reported; the state below shows what the instrument holds.
        }
        state = kUnassigned;
        getState();
        showCtrlValue();
        // Keeps the pressed look until buttonReleased resets it.
        clearButton->setStatus(1);
    }
}

void AMidiLearnPanel::buttonReleased(AButton* button) {
    if (button == clearButton) {
        clearButton->setStatus(0);
    }
}

// The read-and-show comes before the base idle, so the children are up to date when it runs.
void AMidiLearnPanel::idle() {
    getState();
    showCtrlValue();
    APanel::idle();
}

void AMidiLearnPanel::paintLabels(CDrawContext* context, int px, int py) {
    context->setFontColor(kWhiteCColor);
    context->setFont(kNormalFontSmall, kLabelFontSize, 0);
    // The parameter's name follows the fixed "Learning:" text in one string, drawn left-aligned in
    // the top box.
    const std::string learning = kLearningText + parameterName;
    context->drawString(learning.c_str(), moved(kLearningLabel, px, py), false, kLeftText);
    context->drawString("Min", moved(kMinLabel, px, py), false, kLeftText);
    context->drawString("Max", moved(kMaxLabel, px, py), false, kLeftText);
    context->drawString("Use NRPN", moved(kNRPNLabel, px, py), false, kLeftText);
}

void AMidiLearnPanel::paint(CDrawContext* context, int px, int py) {
    // Labels are drawn first so the children paint over them.
    paintLabels(context, px, py);
    APanel::paint(context, px, py);
}

void AMidiLearnPanel::paint(CDrawContext* context, int px, int py, const CRect& area) {
    // Clipping to `area` before the labels keeps label drawing inside the region being repainted.
    context->setClipRect(area);
    paintLabels(context, px, py);
    APanel::paint(context, px, py, area);
}

// AMidiLearnPanel: the controls of the MIDI control setup window (AMidiLearnWindow) for one
// parameter: whether a MIDI control drives it and which, the range it drives it over, and the
// means to change both by hand.
//
// Layout (272 x 94, panel coordinates), children in this order:
//   CC choice        (8, 68)   91 x 21  "Control #0" .. "Control #119"
//   state display    (8, 28)  100 x 20  "ASSIGNED" in white / "UNASSIGNED" in grey
//   clear button   (133, 28)   64 x 20
//   minimum slider (208, 28)   22 x 61  bound to the window's minimum id (1061 in the editor)
//   maximum slider (238, 28)   22 x 61  bound to the window's maximum id (1062 in the editor)
//   NRPN toggle      (8, 50)   13 x 13
//   MSB choice       (8, 68)   91 x 21  "MSB #0" .. "MSB #127", in place of the CC choice
//   LSB choice     (108, 68)   91 x 21  "LSB #0" .. "LSB #127"
// Under the children: "Learning:   " and the parameter's name, "Min", "Max" and "Use NRPN".
//
// Control ids: a Control Change is its controller number (0..127; the list offers 0..119), an
// NRPN is 128 + 128 x MSB + LSB (128..16511). The NRPN toggle turns controller c into the NRPN of
// MSB 0 and LSB c, and an NRPN into the controller of its LSB. The panel reads the parameter's control from
// the instrument at construction and at every idle, so what learning assigns shows by itself; a choice, the
// NRPN toggle and the clear button assign or clear through the instrument and then show what the instrument
// answers. The sliders write their ids through the instrument's setParameter, which the editor's bridge turns
// into the learnt row's range. None of its widgets is assignable: a click on them never opens another learn
// window.
//
// GUI thread only.
#pragma once

#include "midimap/ControlMap.h"
#include "widgets/AButton.h"
#include "widgets/AChoice.h"
#include "widgets/APanel.h"

#include <string>
#include <vector>

class ADisplay;
class ADisplayStyle;
class ASlider;
class ASliderStyle;

class AMidiLearnPanel : public APanel, public AChoiceListener, public AButtonListener {
public:
    static constexpr int kWidth = 272;
    static constexpr int kHeight = 94;
    /// Entries of the CC list ("Control #0" .. "Control #119") and of each NRPN list (the values
    /// of one NRPN byte).
    static constexpr int kNumCC = 120;
    static constexpr int kNumNRPNVal = 128;

    static constexpr const char* kStateAssignedText = "ASSIGNED";
    static constexpr const char* kStateNotAssignedText = "UNASSIGNED";
    static constexpr int kStateTextBufferSize = 16;
    /// The parameter's name is kept to this many characters.
    static constexpr int kMaxNameLength = 255;

    /// Bitmaps by id.
    static constexpr int kSliderHandleBitmap = 99000;
    static constexpr int kSliderTrackBitmap = 99001;
    static constexpr int kClearButtonBitmap = 99002;
    static constexpr int kNRPNToggleBitmap = 99003;
    static constexpr int kChoiceBitmap = 99006;

    enum State { kUnassigned = 1, kAssigned = 2 };

    /// Builds the panel for `parameter`, its sliders bound to `minId` and `maxId`, and shows the
    /// parameter's control as the instrument answers it.
    AMidiLearnPanel(InstrumentInterface* instrument, int parameter, int minId, int maxId);
    /// Deletes the widgets, their styles and the label tables.
    ~AMidiLearnPanel() override;

    /// The window closes: while the instrument learns, learning goes on without a parameter
    /// (startLearningControl (-1)) until another widget is clicked.
    void close();
    /// Reads the parameter's state, control and range from the instrument.
    void getState();
    /// Shows what getState read: the lists of the control's type, the state text, the control's
    /// entries and the toggle, the range on the sliders.
    void showCtrlValue();

    /// The labels, then the panel's children.
    void paint(CDrawContext* context, int px, int py) override;
    void paint(CDrawContext* context, int px, int py, const CRect& area) override;
    /// Every idle while the window is shown: the state as the instrument has it now.
    void idle() override;

    /// A pick in the CC, MSB or LSB list assigns that control.
    void choiceChanged(AChoice* choice, int index) override;
    /// The NRPN toggle flips the control between CC and NRPN; the clear button unassigns.
    void buttonPressed(AButton* button, long buttons) override;
    void buttonReleased(AButton* button) override;

    int getParameter() const { return parameter; }
    int getStateValue() const { return state; }
    Type getControlType() const { return static_cast<Type>(controlType); }
    int getControlId() const { return controlId; }
    float getMinimum() const { return minimum; }
    float getMaximum() const { return maximum; }
    const std::string& getParameterName() const { return parameterName; }

    AChoice* getCCChoice() const { return ccChoice; }
    AChoice* getMSBChoice() const { return msbChoice; }
    AChoice* getLSBChoice() const { return lsbChoice; }
    ADisplay* getStateDisplay() const { return stateDisplay; }
    AButton* getClearButton() const { return clearButton; }
    AButton* getNRPNToggle() const { return nrpnToggle; }
    ASlider* getMinSlider() const { return minSlider; }
    ASlider* getMaxSlider() const { return maxSlider; }

    /// The three label tables: "Control #%d" for 0..119, "MSB #%d" and "LSB #%d" for 0..127.
    static std::vector<std::string> makeLabels(const char* format, int count);

private:
    void paintLabels(CDrawContext* context, int px, int py);
    /// Assigns the panel's control to the parameter, then shows the instrument's answer.
    void assignAndShow();

    std::string parameterName;
    int state = kUnassigned;
    int controlType = kTypeCC;
    int controlId = -1;
    int parameter;
    float minimum = 0.0f;
    float maximum = 0.0f;
    int minId;
    int maxId;

    std::vector<std::string> ccLabels;
    std::vector<std::string> msbLabels;
    std::vector<std::string> lsbLabels;

    AChoiceStyle* ccStyle = nullptr;
    AChoiceStyle* msbStyle = nullptr;
    AChoiceStyle* lsbStyle = nullptr;
    ADisplayStyle* assignedStyle = nullptr;
    ADisplayStyle* unassignedStyle = nullptr;
    AButtonStyle* clearStyle = nullptr;
    AButtonStyle* toggleStyle = nullptr;
    ASliderStyle* sliderStyle = nullptr;

    AChoice* ccChoice = nullptr;
    ADisplay* stateDisplay = nullptr;
    AButton* clearButton = nullptr;
    ASlider* minSlider = nullptr;
    ASlider* maxSlider = nullptr;
    AButton* nrpnToggle = nullptr;
    AChoice* msbChoice = nullptr;
    AChoice* lsbChoice = nullptr;
};

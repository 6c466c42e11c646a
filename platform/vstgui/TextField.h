// The JUCE text field over a CTextEdit being edited (CFrame shows it): the field's text in its own
// font and colours, in the middle of its height, as the field shows it when it is not edited.
//
// The whole text shows while it is edited. Selected text keeps its colour over a selection drawn
// in that colour, dimmed on the background: a name's underscores, which the small font draws as a
// thin line at the bottom edge of the selection, show as well as elsewhere (in the background's
// colour on the text's they would fade into the selection). The caret, in the text's colour, shows
// only while nothing is selected: the editing starts with the whole name selected and the caret
// before its first letter, which a caret drawn there would cover.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class CTextEdit;

namespace kit {

class TextField final : public juce::TextEditor {
public:
    /// A field showing `edit`'s text in its font and colours.
    explicit TextField(const CTextEdit& edit);

    /// Takes the keyboard focus, the whole text selected.
    void startEditing();

    bool keyPressed(const juce::KeyPress& key) override;
    void insertTextAtCaret(const juce::String& text) override;
    void setHighlightedRegion(const juce::Range<int>& range) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    void focusGained(FocusChangeType cause) override;
    void performPopupMenuAction(int menuItemId) override;

private:
    /// How much of the text's colour the selection's colour holds, over the background's.
    static constexpr float kSelectionShare = 0.4f;

    /// The caret shows while nothing is selected, and only then.
    void showCaretUnlessSelected();
};

} // namespace kit

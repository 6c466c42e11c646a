/*
 * Builds a JUCE TextEditor styled from a CTextEdit's font, colours and text, and keeps the caret
 * hidden whenever text is selected. Each override that can change the selection, whether through
 * keys, typed text, the mouse, focus or a pop-up menu action, first runs the base class and then
 * calls showCaretUnlessSelected. The caret rule therefore holds whichever path changed the
 * selection.
 */
#include "platform/vstgui/TextField.h"

#include "platform/vstgui/CControls.h"
#include "platform/vstgui/KitFonts.h"

namespace {

juce::Colour toJuce(const CColor& c) {
    return juce::Colour(c.red, c.green, c.blue, c.alpha);
}

} // namespace

kit::TextField::TextField(const CTextEdit& edit) {
    const juce::Colour text = toJuce(edit.getFontColor());
    const juce::Colour background = toJuce(edit.getBackColor());
    // In the middle of its height (at the top, in another size, the bottom row of a name's
    // underscores fell half on a pixel and did not show).
    setFont(kit::fontOf(edit.getFont(), edit.getFontSize(), edit.getFontStyle()));
    setJustification(juce::Justification::centredLeft);
    setColour(textColourId, text);
    setColour(backgroundColourId, background);
    // Selected text keeps the text colour, so it stays readable over the dimmed selection.
    setColour(highlightedTextColourId, text);
    // Mixes 0.4 of the text colour into the background: black background with white text gives a
    // grey of about 102 per channel.
    setColour(highlightColourId, background.interpolatedWith(text, kSelectionShare));
    setColour(juce::CaretComponent::caretColourId, text);
    // Two pixels on the left and no top indent, so the centred justification alone places the text
    // vertically.
    setIndents(2, 0);
    // false: filling in the initial text sends no change notification to listeners.
    setText(juce::String::fromUTF8(edit.getText().c_str()), false);
}

void kit::TextField::startEditing() {
    grabKeyboardFocus();
    // Selects before the caret check, so editing starts with the caret hidden.
    selectAll();
    showCaretUnlessSelected();
}

bool kit::TextField::keyPressed(const juce::KeyPress& key) {
    const bool taken = TextEditor::keyPressed(key);
    showCaretUnlessSelected();
    return taken;
}

void kit::TextField::insertTextAtCaret(const juce::String& text) {
    TextEditor::insertTextAtCaret(text);
    showCaretUnlessSelected();
}

void kit::TextField::setHighlightedRegion(const juce::Range<int>& range) {
    TextEditor::setHighlightedRegion(range);
    showCaretUnlessSelected();
}

void kit::TextField::mouseDown(const juce::MouseEvent& e) {
    TextEditor::mouseDown(e);
    showCaretUnlessSelected();
}

void kit::TextField::mouseDrag(const juce::MouseEvent& e) {
    TextEditor::mouseDrag(e);
    showCaretUnlessSelected();
}

void kit::TextField::mouseUp(const juce::MouseEvent& e) {
    TextEditor::mouseUp(e);
    showCaretUnlessSelected();
}

void kit::TextField::mouseDoubleClick(const juce::MouseEvent& e) {
    TextEditor::mouseDoubleClick(e);
    showCaretUnlessSelected();
}

void kit::TextField::focusGained(FocusChangeType cause) {
    TextEditor::focusGained(cause);
    showCaretUnlessSelected();
}

void kit::TextField::performPopupMenuAction(int menuItemId) {
    TextEditor::performPopupMenuAction(menuItemId);
    showCaretUnlessSelected();
}

void kit::TextField::showCaretUnlessSelected() {
    // An empty highlighted range means no selection: a range of 0 to 5 hides the caret, while 3 to
    // 3 shows it.
    setCaretVisible(getHighlightedRegion().isEmpty());
}

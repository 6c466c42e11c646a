// The JUCE pop-up menu item that shows an entry of our option menus in a host.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class CMenuItem;

namespace kit {

/// The entry's shown text, enabled and ticked state; an entry in use (CMenuItem::kInUse) is drawn
/// in the disabled text colour and stays choosable. No id and no sub-menu: the caller adds them.
juce::PopupMenu::Item popupItemOf(const CMenuItem& entry);

} // namespace kit

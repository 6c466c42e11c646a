/*
 * Manages the learn pair on the toolbar: an option menu with three fixed commands followed by the
 * stored configurations, and an on/off button for learn mode. create builds both, and process is
 * the entry point for their events, dispatching by tag. Menu contents are never edited in place:
 * updateLearnMenu rebuilds them from ControlMapClient, and updateLearnMode sets the button from
 * the client's learn flag. Repository refusals become message boxes through refusalShown. Naming
 * and delete confirmation are asynchronous, so their work runs in callbacks that capture the
 * client by reference, and the client must outlive those callbacks.
 */
#include "editor/learn/LearnMenuSupport.h"

#include "editor/ToolbarKit.h"
#include "editor/learn/LearnMenuSupportListener.h"
#include "midimap/ControlMapClient.h"
#include "platform/vstgui/COptionMenu.h"
#include "platform/vstgui/GuiSeam.h"
#include "widgets/BitmapManager.h"

#include <cmath>
#include <stdexcept>

LearnMenuSupport::LearnMenuSupport(LearnMenuSupportListener* l) : listener(l) {}

void LearnMenuSupport::create(const CRect& menuSize, const CRect& buttonSize,
                              CControlListener* controlListener, CViewContainer* into,
                              ControlMapClient& client) {
    // A null container still gets both controls created, but they are not added to any view.
    container = into;
    menu = new COptionMenu(menuSize, controlListener, kLearnMenuTag, BitmapManager::getBitmap(kMenuBitmap),
                           BitmapManager::getBitmap(kMenuClickedBitmap), kMenuStyle);
    setTooltip(menu, kControlLearnMenuTooltip);
    menu->setFont(kNormalFontSmall);
    menu->setFontColor(kMenuTextColor);
    // The entries are filled before the menu is added, so it appears with the current
    // configurations.
    updateLearnMenu(client);
    if (container) {
        container->addView(menu);
    }

    learnButton = new COnOffButton(buttonSize, controlListener, kLearnButtonTag,
                                   BitmapManager::getBitmap(kLearnButtonBitmap), 0);
    setTooltip(learnButton, kControlLearnButtonTooltip);
    if (container) {
        container->addView(learnButton);
    }
}

void LearnMenuSupport::process(CControl* control, ControlMapClient& client) {
    if (!control) {
        return;
    }
    if (control->getTag() == kLearnButtonTag) {
        // The learn flag is toggled from its loaded value. Only a switch from learning to not
        // learning closes the learn window.
        const bool wasLearning = client.mLearnMode.load();
        client.mLearnMode = !wasLearning;
        if (wasLearning && listener) {
            listener->closeLearnWindow();
        }
        updateLearnMenu(client);
        updateLearnMode(client);
    } else if (control->getTag() == kLearnMenuTag) {
        processMenu(control, client);
    }
}

namespace {

// Carries out `action` on the control maps; a refusal of the repository is shown to the user.
template <typename Action> void refusalShown(CFrame* owner, Action&& action) {
    // Only the two repository exceptions are caught and shown; any other exception leaves
    // refusalShown.
    auto showError = [owner](const std::exception& error) {
        kit::guiSeam().showMessage(owner, kit::DialogIcon::info, "Error", error.what());
    };
    try {
        action();
    } catch (const ControlMapAlreadyExists& error) {
        showError(error);
    } catch (const ControlMapNotFound& error) {
        showError(error);
    }
}

} // namespace

CFrame* LearnMenuSupport::ownerFrame() const {
    // Null before create has made the menu, in which case dialogs get no owner frame.
    return menu ? menu->getFrame() : nullptr;
}

void LearnMenuSupport::processMenu(CControl* control, ControlMapClient& client) {
    const float value = control->getValue();
    // A non-finite value becomes -1. That matches no case and fails the configuration check below,
    // so only the menu rebuild runs.
    const long index = std::isfinite(value) ? static_cast<long>(value) : -1;
    // The text of a configuration's entry, copied before the menu can change.
    std::string chosen;
    if (index >= kFirstConfigEntry && menu) {
        if (const CMenuItem* item = menu->getEntry(index)) {
            chosen = item->getTitle();
        }
    }
    switch (index) {
    // Entry 0 creates a new configuration and entry 1 duplicates the current one, both under a
    // name still to be typed.
    case 0:
    case 1:
        // The name comes later; the menu is rebuilt then.
        learnSaveAs([this, &client, duplicate = index == 1](const std::string& name) {
            refusalShown(ownerFrame(), [&] {
                if (duplicate) {
                    client.duplicate(name);
                } else {
                    client.create(name);
                }
            });
            // This rebuild runs when the name arrives, while the one at the end of processMenu
            // runs right away.
            updateLearnMenu(client);
        });
        break;
    case 2:
        deleteCurrentConfig(client);
        break;
    default:
        // A configuration another instance removed meanwhile is not selected: the menu is
        // rebuilt without it.
        if (index >= kFirstConfigEntry && !chosen.empty() &&
            client.getControlMap(chosen) != ControlMapRepository::getEmptyMap()) {
            refusalShown(ownerFrame(), [&] {
                // Learning is turned off before the chosen configuration loads.
                client.mLearnMode = false;
                client.load(chosen);
            });
            // The button shows that learning stopped.
            updateLearnMode(client);
        }
        break;
    }
    updateLearnMenu(client);
}

void LearnMenuSupport::deleteCurrentConfig(ControlMapClient& client) {
    const int count = client.getConfigCount();
    // With no configurations at all, nothing is shown and nothing is removed.
    if (count < 1) {
        return;
    }
    ControlMap* current = client.mCurrentMap;
    // Deleting is refused the same way when the last configuration would go and when the
    // current configuration is not one of the repository's (the shared empty one).
    const bool stored = current && !current->mName.empty() && client.getControlMap(current->mName) == current;
    if (count < 2 || !stored) {
        // For example, a count of 1, or a current map that is not stored, shows the message. A
        // count of 2 or more with a null current map returns silently.
        if (count == 1 || current) {
            kit::guiSeam().showMessage(ownerFrame(), kit::DialogIcon::info, kLastConfigTitle,
                                       kLastConfigMessage);
        }
        return;
    }
    const std::string name = current->mName;
    // The name is captured by value so the callback can check it against whatever is current when
    // the user answers.
    kit::guiSeam().askOkCancel(ownerFrame(), kit::DialogIcon::info, "Remove " + name + "?",
                               "Are you sure you want to remove " + name + "?", "Yes", "No",
                               [this, &client, name](bool yes) {
                                   if (!yes) {
                                       return;
                                   }
                                   // Another instance may have removed or replaced it while the
                                   // box was up: only the configuration the user was asked about
                                   // is removed.
                                   ControlMap* now = client.mCurrentMap;
                                   if (now && now->mName == name && client.getControlMap(name) == now) {
                                       client.remove();
                                   }
                                   updateLearnMenu(client);
                               });
}

// Clears and refills the menu, then marks it dirty so it redraws.
void LearnMenuSupport::updateLearnMenu(ControlMapClient& client) {
    if (!menu) {
        return;
    }
    menu->removeAllEntry();
    createLearnMenu(client);
    menu->setDirty();
}

// The three commands come first, then a separator, then one entry per stored configuration, with
// the current one checked.
void LearnMenuSupport::createLearnMenu(ControlMapClient& client) {
    menu->addEntry(kControlNewConfigMenuEntry);
    menu->addEntry(kControlSaveConfigAsMenuEntry);
    menu->addEntry(kControlDeleteCurrentConfigMenuEntry);
    menu->addSeparator();
    for (const std::string& name : client.getConfigNames()) {
        const bool current = client.isCurrent(*client.getControlMap(name));
        menu->addEntry(name.c_str(), -1, current ? CMenuItem::kChecked : CMenuItem::kNoFlags);
    }
    // A value of -1 leaves no entry selected, so picking the same entry again still reports a
    // change.
    menu->setValue(-1.0f);
}

void LearnMenuSupport::updateLearnMode(ControlMapClient& client) {
    if (!learnButton) {
        return;
    }
    // The button mirrors the learn flag: 1 while learning, 0 otherwise.
    learnButton->setValue(client.mLearnMode.load() ? 1.0f : 0.0f);
    learnButton->setDirty();
}

void LearnMenuSupport::learnSaveAs(std::function<void(const std::string& name)> named) {
    if (listener) {
        // Any open learn window is closed before the name prompt appears.
        listener->closeLearnWindow();
    }
    kit::TextPrompt prompt;
    prompt.icon = kit::DialogIcon::question;
    prompt.title = "New configuration name";
    prompt.message = "Please enter the name of the configuration being saved";
    prompt.label = "Configuration name:";
    prompt.initialText = kControlNewConfigMenuEntry;
    prompt.okText = "Save";
    prompt.cancelText = "Cancel";
    kit::guiSeam().promptText(ownerFrame(), prompt,
                              [named = std::move(named)](std::optional<std::string> typed) {
                                  // Cancel yields an empty optional, so `named` is not called; an
                                  // empty typed string is still passed on.
                                  if (typed) {
                                      named(*typed);
                                  }
                              });
}

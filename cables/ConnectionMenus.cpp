/*
 * Builds, opens and interprets the jacks' connection pop-up menus. open picks the jack's menu
 * through menuOf, which makes each kind's menu once, refills its "Connect" submenu from the
 * JackRegistry when the menu is new or dirty, and redoes the Remove and status lines at every
 * opening. Status lines come from the registry for an output's menu and from the instrument's
 * stored connection for an input's. open records the jack and the ids that take needs later. take
 * turns the reporting control's tag and chosen index into a Choice and clears the recorded jack.
 * Each builder forgets a submenu once an entry holds it, so the entry keeps it alive.
 */
#include "cables/ConnectionMenus.h"

#include "cables/ACable.h"
#include "cables/CableConnectionManager.h"
#include "cables/JackRegistry.h"
#include "platform/vstgui/COptionMenu.h"
#include "widgets/AFrame.h"
#include "widgets/AOptionMenu.h"

#include <cmath>
#include <string>

namespace {

// Entry texts. A menu's status lines begin right after the separator that follows kRemoveText.
constexpr const char* kConnectText = "Connect";
constexpr const char* kRemoveText = "Remove connection";
constexpr const char* kNotConnectedText = "[ Not Connected ]";

/// "Connected to [ category - name ]".
std::string connectedTo(const ACable& jack) {
    return "Connected to [ " + jack.getCatName() + " - " + jack.getName() + " ]";
}

} // namespace

ConnectionMenus::ConnectionMenus(InstrumentInterface* instrument, const JackRegistry& jacks,
                                 CControlListener* listener)
    : instrument(instrument), jacks(jacks), listener(listener) {}

ConnectionMenus::~ConnectionMenus() {
    // Drops the reference this object keeps on each menu made by menuOf. Kinds never opened stay
    // null and are skipped.
    for (COptionMenu*& menu : menus) {
        if (menu) {
            menu->forget();
        }
        menu = nullptr;
    }
}

void ConnectionMenus::forget(const ACable* going) {
    if (jack == going) {
        jack = nullptr;
    }
}

// ---------------------------------------------------------------------------------------------
// Building

COptionMenu* ConnectionMenus::buildConnectMenu(MenuKind kind) {
    // Sync inputs get one flat list of the enabled sync outputs, with no category level, because
    // the registry keeps no category map for sync outputs. Each entry's parameter is the output's
    // id, which take reads back through entryValue.
    if (kind == kSyncInputMenu) {
        auto* list = new AOptionMenu(CRect(0, 0, 0, 0), kInputConnectMenuTag, listener, "", -1);
        for (const auto& [id, output] : jacks.getSyncOutputs()) {
            if (output->isEnabled()) {
                list->addParamEntry(output->getName().c_str(), id);
            }
        }
        return list;
    }
    // An output's menu lists the audio inputs it could feed. An audio or trigger input's menu
    // lists outputs of its own type. Each is grouped into one submenu per category, in name order.
    const JackRegistry::Category& categories = kind == kOutputMenu ? jacks.getAudioInputsByCategory()
                                               : kind == kAudioInputMenu
                                                   ? jacks.getAudioOutputsByCategory()
                                                   : jacks.getTriggerOutputsByCategory();
    // The tag tells take what the chosen entry's parameter is: an input id under
    // kOutputCategoryMenuTag, an output id under kInputConnectMenuTag.
    const long tag = kind == kOutputMenu ? kOutputCategoryMenuTag : kInputConnectMenuTag;
    auto* connect = new COptionMenu(CRect(0, 0, 0, 0), listener, kConnectMenuTag);
    for (const auto& [category, members] : categories) {
        auto* list = new AOptionMenu(CRect(0, 0, 0, 0), tag, listener, "", -1);
        for (ACable* member : members) {
            if (member->isEnabled()) {
                list->addParamEntry(member->getName().c_str(), member->getId());
            }
        }
        // A category whose members are all disabled gets no submenu, so the Connect list shows no
        // empty headings.
        if (list->getNbEntries() > 0) {
            connect->addEntry(list, category.c_str());
        }
        list->forget(); // the entry holds it, when there is one
    }
    return connect;
}

COptionMenu* ConnectionMenus::menuOf(MenuKind kind) {
    static constexpr long kTags[kMenuKinds] = {kOutputMenuTag, kAudioInputMenuTag, kTriggerInputMenuTag,
                                               kSyncInputMenuTag};
    // A reference into the array, so the menu made below is stored in its slot.
    COptionMenu*& menu = menus[kind];
    const bool fresh = menu == nullptr;
    if (fresh) {
        menu = new COptionMenu(CRect(0, 0, 0, 0), listener, kTags[kind]);
    }
    if (fresh || dirty[kind]) {
        dirty[kind] = false;
        COptionMenu* connect = buildConnectMenu(kind);
        if (fresh) {
            menu->addEntry(connect, kConnectText);
        } else {
            // On a rebuild the Connect entry keeps its place, and only its submenu is swapped for
            // the fresh one.
            menu->getEntry(kConnectEntry)->setSubmenu(connect);
        }
        connect->forget(); // held by the "Connect" entry
    }
    // The status part is redone at every opening.
    while (menu->getNbEntries() > kConnectEntry + 1) {
        menu->removeEntry(menu->getNbEntries() - 1);
    }
    // Trimming to the single Connect entry and appending these four lines gives the layout that
    // take relies on. Index 0 is Connect, 1 a separator, 2 Remove (kRemoveEntry) and 3 a
    // separator, so status lines begin at index 4 (kFirstStatusEntry).
    menu->addSeparator();
    menu->addEntry(kRemoveText);
    menu->addSeparator();
    return menu;
}

COptionMenu* ConnectionMenus::buildAudioInMenu(int outputId) {
    COptionMenu* menu = menuOf(kOutputMenu);
    // One status line per audio input whose parameter names this output, in ascending input id.
    for (ACableInput* input : jacks.audioInputsFedBy(instrument, outputId)) {
        menu->addEntry(connectedTo(*input).c_str());
    }
    // No line came after the fixed four entries, so no input is fed by this output.
    if (menu->getNbEntries() == kFirstStatusEntry) {
        menu->addEntry(kNotConnectedText);
    }
    return menu;
}

void ConnectionMenus::setInputStatus(COptionMenu* menu, int inputId,
                                     const std::map<int, ACableOutput*>& outputs) {
    // The stored connection is an output id; a negative value means the input is unplugged.
    const int32_t v = CableConnectionManager::readConnection(instrument, inputId);
    if (v < 0) {
        menu->addEntry(kNotConnectedText);
        return;
    }
    const auto found = outputs.find(v);
    if (found != outputs.end()) {
        menu->addEntry(connectedTo(*found->second).c_str());
    } else {
        // An id the map does not hold is shown as the bare number.
        menu->addEntry(("Connected to [ " + std::to_string(v) + " ]").c_str());
    }
}

COptionMenu* ConnectionMenus::buildAudioOutMenu(int inputId) {
    COptionMenu* menu = menuOf(kAudioInputMenu);
    setInputStatus(menu, inputId, jacks.getAudioOutputs());
    return menu;
}

COptionMenu* ConnectionMenus::buildTriggOutMenu(int inputId) {
    COptionMenu* menu = menuOf(kTriggerInputMenu);
    setInputStatus(menu, inputId, jacks.getTriggerOutputs());
    return menu;
}

COptionMenu* ConnectionMenus::buildSyncOutMenu(int inputId) {
    COptionMenu* menu = menuOf(kSyncInputMenu);
    setInputStatus(menu, inputId, jacks.getSyncOutputs());
    return menu;
}

COptionMenu* ConnectionMenus::menuFor(ACableInput* input) {
    if (!input) {
        return nullptr;
    }
    // The signal type is a bit set tested audio first, then trigger, then sync. An input carrying
    // several bits gets the menu of the first bit that matches.
    const int32_t type = input->getSignalType();
    if (type & ACable::CABLE_TYPE_AUDIO) {
        return buildAudioOutMenu(input->getId());
    }
    if (type & ACable::CABLE_TYPE_TRIGGER) {
        return buildTriggOutMenu(input->getId());
    }
    if (type & ACable::CABLE_TYPE_SYNC) {
        return buildSyncOutMenu(input->getId());
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Opening and choosing

void ConnectionMenus::popUp(ACable* owner, COptionMenu* menu) {
    if (!menu) {
        return;
    }
    // Zero-sized, at the jack's lower left corner (jacks are square).
    const CCoord left = owner->getAbsolutePosX(false);
    const CCoord top = owner->getAbsolutePosY(false) + owner->getWidth();
    menu->setViewSize(CRect(left, top, left, top), true);
    // Without a frame the menu is built but not shown.
    if (AFrame* host = owner->getFrame()) {
        host->showMenu(menu);
    }
}

void ConnectionMenus::open(ACableInput* input) {
    if (!input) {
        return;
    }
    // Setting outputId to -1 makes take refuse the output-side connect choice until an output's
    // menu is opened.
    jack = input;
    inputId = input->getId();
    outputId = -1;
    popUp(input, menuFor(input));
}

void ConnectionMenus::open(ACableOutput* output) {
    if (!output) {
        return;
    }
    jack = output;
    outputId = output->getId();
    inputId = -1;
    // Only audio outputs have a menu. For other outputs the jack and ids are still recorded, but
    // nothing pops up.
    if (output->getSignalType() & ACable::CABLE_TYPE_AUDIO) {
        popUp(output, buildAudioInMenu(output->getId()));
    }
}

ConnectionMenus::Choice ConnectionMenus::take(CControl* control) {
    // The recorded jack is cleared and its frame's menu hidden before the control is examined, so
    // even a null control closes the open menu.
    if (ACable* shown = jack) {
        jack = nullptr;
        if (AFrame* host = shown->getFrame()) {
            host->hideMenu(false);
        }
    }
    if (!control) {
        return {};
    }
    const float chosen = control->getValue();
    // The control's value is the chosen entry index, and a non-finite value becomes -1, which
    // matches no entry. For example, 2.0 from an audio input menu gives index 2, which is
    // kRemoveEntry, and asks to unplug that input.
    const long index = std::isfinite(chosen) ? static_cast<long>(chosen) : -1;
    // Only the AOptionMenu lists built by buildConnectMenu carry ids. Any other control yields -1,
    // which the connect cases refuse.
    const auto entryValue = [control, index]() {
        const auto* list = dynamic_cast<const AOptionMenu*>(control);
        return list ? list->getParameter(index) : -1;
    };
    switch (control->getTag()) {
    case kOutputMenuTag:
        // The output's Remove is reported with the recorded outputId as it stands. The input menus
        // below also require a recorded input.
        if (index == kRemoveEntry) {
            return {Choice::kUnplugOutput, -1, outputId};
        }
        break;
    case kAudioInputMenuTag:
    case kTriggerInputMenuTag:
    case kSyncInputMenuTag:
        if (index == kRemoveEntry && inputId >= 0) {
            return {Choice::kUnplugInput, inputId, -1};
        }
        break;
    case kOutputCategoryMenuTag:
        // Connecting from an output's menu needs the output recorded by open(output); the chosen
        // entry holds the input id.
        if (const int chosenInput = entryValue(); chosenInput >= 0 && outputId >= 0) {
            return {Choice::kConnect, chosenInput, outputId};
        }
        break;
    case kInputConnectMenuTag:
        if (const int chosenOutput = entryValue(); chosenOutput >= 0 && inputId >= 0) {
            return {Choice::kConnect, inputId, chosenOutput};
        }
        break;
    default:
        break;
    }
    // Any other tag or index, such as a status line or a separator, asks for nothing.
    return {};
}

#include "cables/CableConnectionManager.h"

#include "cables/ACable.h"
#include "cables/CableSetView.h"
#include "platform/vstgui/COptionMenu.h"
#include "widgets/AFrame.h"
#include "widgets/AOptionMenu.h"
#include "widgets/APanel.h"
#include "widgets/GuiInterface.h"
#include "widgets/InstrumentInterface.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace {

constexpr const char* kConnectText = "Connect";
constexpr const char* kRemoveText = "Remove connection";
constexpr const char* kNotConnectedText = "[ Not Connected ]";

/// "Connected to [ category - name ]".
std::string connectedTo(const ACable& jack) {
    return "Connected to [ " + jack.getCatName() + " - " + jack.getName() + " ]";
}

/// Erases every entry of `byId` holding `jack`.
template <typename Map> void eraseHolding(Map& byId, const ACable* jack) {
    std::erase_if(byId,
                  [jack](const auto& entry) { return static_cast<const ACable*>(entry.second) == jack; });
}

void eraseFromCategories(std::map<std::string, std::vector<ACable*>>& categories, ACable* jack) {
    for (auto it = categories.begin(); it != categories.end();) {
        std::erase(it->second, jack);
        it = it->second.empty() ? categories.erase(it) : std::next(it);
    }
}

} // namespace

CableConnectionManager::CableConnectionManager(InstrumentInterface* instrument, GuiInterface* gui)
    : instrument(instrument), gui(gui) {}

CableConnectionManager::~CableConnectionManager() {
    endHeldGesture();
    for (ACable* jack : registered) {
        jack->registry = nullptr;
        if (jack->connectionManager == this) {
            jack->connectionManager = nullptr;
        }
    }
    for (COptionMenu*& menu : menus) {
        if (menu) {
            menu->forget();
        }
        menu = nullptr;
    }
    // Panels fetch the model from the bridge: let them find none rather than this one gone.
    if (instrument && instrument->getConnectionManager() == this) {
        instrument->setConnectionManager(nullptr);
    }
}

// ---------------------------------------------------------------------------------------------
// Values

int32_t CableConnectionManager::connectionOf(float value) {
    if (std::isnan(value)) {
        return -1;
    }
    constexpr float kBeyond = 2147483648.0f; // 2^31
    if (value >= kBeyond) {
        return std::numeric_limits<int32_t>::max();
    }
    if (value <= -kBeyond) {
        return std::numeric_limits<int32_t>::min();
    }
    return static_cast<int32_t>(value);
}

int32_t CableConnectionManager::readConnection(int inputId) {
    return instrument ? connectionOf(instrument->getParameter(inputId)) : -1;
}

void CableConnectionManager::writeConnection(InstrumentInterface* instrument, int inputId, float value) {
    if (!instrument) {
        return;
    }
    instrument->beginParameterAutomated(inputId);
    instrument->setParameter(inputId, value);
    instrument->endParameterAutomated(inputId);
}

void CableConnectionManager::writeConnections(const std::vector<int>& inputIds, float value) {
    if (!instrument) {
        return;
    }
    for (int id : inputIds) {
        instrument->beginParameterAutomated(id);
    }
    for (int id : inputIds) {
        instrument->setParameter(id, value);
    }
    for (int id : inputIds) {
        instrument->endParameterAutomated(id);
    }
}

void CableConnectionManager::endHeldGesture() {
    const int id = heldGestureId;
    heldGestureId = -1;
    if (id >= 0 && instrument) {
        instrument->endParameterAutomated(id);
    }
}

void CableConnectionManager::unplugInput(int inputId) {
    writeConnection(instrument, inputId, -1.0f);
}

void CableConnectionManager::unplugOutput(int outputId) {
    if (!instrument) {
        return;
    }
    std::vector<int> fed;
    for (const auto& [id, input] : audioInputs) {
        if (instrument->getParameter(id) == static_cast<float>(outputId)) {
            fed.push_back(id);
        }
    }
    writeConnections(fed, -1.0f);
}

void CableConnectionManager::setParameter(int, float) {}

void CableConnectionManager::setHighlight(float) {}

// ---------------------------------------------------------------------------------------------
// Registry

void CableConnectionManager::adopt(ACable* jack, CableKey* key) {
    if (jack->registry == this) {
        return;
    }
    if (CableConnectionManager* other = jack->registry) {
        other->forgetJack(jack, key);
    }
    jack->registry = this;
    registered.push_back(jack);
}

void CableConnectionManager::registerOutputConnector(ACableOutput* jack, const std::string& category) {
    if (!jack) {
        return;
    }
    jack->setCatName(category);
    adopt(jack, nullptr);
    const int32_t type = jack->getSignalType();
    if (type & ACable::CABLE_TYPE_AUDIO) {
        audioOutputs[jack->getId()] = jack;
        audioOutputsByCategory[category].push_back(jack);
    }
    if (type & ACable::CABLE_TYPE_TRIGGER) {
        triggerOutputs[jack->getId()] = jack;
        triggerOutputsByCategory[category].push_back(jack);
    }
    if (type & ACable::CABLE_TYPE_SYNC) {
        syncOutputs[jack->getId()] = jack;
    }
}

void CableConnectionManager::registerInputConnector(ACableInput* jack, const std::string& category) {
    if (!jack) {
        return;
    }
    jack->setCatName(category);
    adopt(jack, jack);
    if (jack->getSignalType() & ACable::CABLE_TYPE_AUDIO) {
        audioInputs[jack->getId()] = jack;
        audioInputsByCategory[category].push_back(jack);
    }
}

void CableConnectionManager::unregisterConnector(ACableInput* jack) {
    forgetJack(jack, jack);
}

void CableConnectionManager::unregisterConnector(ACableOutput* jack) {
    forgetJack(jack, nullptr);
}

void CableConnectionManager::forgetJack(ACable* jack, CableKey* key) {
    if (!jack || jack->registry != this) {
        return;
    }
    jack->registry = nullptr;
    std::erase(registered, jack);
    eraseHolding(audioOutputs, jack);
    eraseHolding(triggerOutputs, jack);
    eraseHolding(syncOutputs, jack);
    eraseHolding(audioInputs, jack);
    eraseFromCategories(audioOutputsByCategory, jack);
    eraseFromCategories(audioInputsByCategory, jack);
    eraseFromCategories(triggerOutputsByCategory, jack);
    if (menuJack == jack) {
        menuJack = nullptr;
    }
    const bool dragEnd = static_cast<ACable*>(dragInput) == jack || static_cast<ACable*>(dragOutput) == jack;
    if (dragging && dragEnd) {
        // The drag loses its fixed end: it ends here, writing nothing more.
        highlightAll(audioInputs, false);
        highlightAll(audioOutputs, false);
        if (draggedCable) {
            draggedCable->setFingerImmunity(false);
        }
        setAutoScroll(false);
        endHeldGesture();
        dragging = false;
        draggedCable = nullptr;
    }
    if (dragEnd) {
        dragInput = nullptr;
        dragOutput = nullptr;
    }
    if (key && cableView) {
        cableView->forgetKey(key);
    }
}

void CableConnectionManager::forgetView(CableSetView* view) {
    if (!view || view != cableView) {
        return;
    }
    cableView = nullptr;
    draggedCable = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Hit tests

ACableOutput* CableConnectionManager::getOutputConnectorAt(int x, int y) {
    APanel* root = gui ? gui->getRootPanel() : nullptr;
    AComponent* found = root ? root->getComponentAt(x, y) : nullptr;
    if (!found || found->getComponentType() != AComponent::kOutputJack) {
        return nullptr;
    }
    return dynamic_cast<ACableOutput*>(found);
}

ACableInput* CableConnectionManager::getInputConnectorAt(int x, int y) {
    APanel* root = gui ? gui->getRootPanel() : nullptr;
    AComponent* found = root ? root->getComponentAt(x, y) : nullptr;
    if (!found || found->getComponentType() != AComponent::kInputJack) {
        return nullptr;
    }
    return dynamic_cast<ACableInput*>(found);
}

// ---------------------------------------------------------------------------------------------
// Drags

template <typename Map> void CableConnectionManager::highlightAll(const Map& jacks, bool on) {
    for (const auto& entry : jacks) {
        entry.second->setHighLight(on);
    }
}

void CableConnectionManager::setAutoScroll(bool on) {
    if (APanel* root = gui ? gui->getRootPanel() : nullptr) {
        root->setAutoScroll(on);
    }
}

void CableConnectionManager::beginDrag(ACableInput* input, ACableOutput* output, int x, int y) {
    // The cable hangs from the one end given; the jacks of the other direction are its targets.
    ACable* fixed = input ? static_cast<ACable*>(input) : output;
    if (input) {
        highlightAll(audioOutputs, true);
    } else {
        highlightAll(audioInputs, true);
    }
    dragInput = input;
    dragOutput = output;
    dragStartX = fixed->getCentreX();
    dragStartY = fixed->getCentreY();
    dragEndX = x;
    dragEndY = y;
    setAutoScroll(true);
    dragging = true;
}

void CableConnectionManager::startCable(ACableInput* jack, int x, int y) {
    if (!jack || !instrument) {
        return;
    }
    endHeldGesture();
    const int inputId = jack->getId();
    if (const int32_t v = readConnection(inputId); v >= 0) {
        // The cable is picked up at its input end: the input is unplugged at once, in a gesture
        // that stays open until the drop, which may plug it again.
        heldGestureId = inputId;
        instrument->beginParameterAutomated(inputId);
        instrument->setParameter(inputId, -1.0f);
        const auto found = audioOutputs.find(v);
        if (found != audioOutputs.end()) {
            beginDrag(nullptr, found->second, x, y);
            return;
        }
        // An output that no jack stands for leaves nothing to hang from: the input, unplugged
        // now, starts a new cable of its own.
    }
    beginDrag(jack, nullptr, x, y);
}

void CableConnectionManager::startCable(ACableOutput* jack, int x, int y) {
    if (!jack) {
        return;
    }
    endHeldGesture();
    beginDrag(nullptr, jack, x, y);
}

void CableConnectionManager::dragCable(int x, int y) {
    if (!dragging) {
        return;
    }
    dragEndX = x;
    dragEndY = y;
    if (draggedCable) {
        draggedCable->setEndPos(x, y);
    }
}

void CableConnectionManager::endCable(int x, int y) {
    if (!dragging) {
        return;
    }
    if (draggedCable) {
        draggedCable->setFingerImmunity(false);
    }
    setAutoScroll(false);
    int target = -1;
    float value = 0.0f;
    if (dragInput) {
        highlightAll(audioOutputs, false);
        if (ACableOutput* output = getOutputConnectorAt(x, y)) {
            target = dragInput->getId();
            value = static_cast<float>(output->getId());
        }
    } else if (dragOutput) {
        highlightAll(audioInputs, false);
        if (ACableInput* input = getInputConnectorAt(x, y)) {
            target = input->getId();
            value = static_cast<float>(dragOutput->getId());
        }
    }
    if (target >= 0 && instrument) {
        if (target == heldGestureId) {
            instrument->setParameter(target, value); // within the gesture the press opened
        } else {
            writeConnection(instrument, target, value);
        }
    }
    endHeldGesture();
    dragging = false;
    draggedCable = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Rebuild

void CableConnectionManager::idle(int64_t now, CableSetView* view) {
    if (now <= lastRebuild + kRebuildInterval) {
        return;
    }
    lastRebuild = now;
    buildCables(view);
}

void CableConnectionManager::buildCables(CableSetView* view) {
    if (!view) {
        return;
    }
    cableView = view;
    view->startCableCheck();
    for (const auto& [inputId, input] : audioInputs) {
        const int32_t v = readConnection(inputId);
        if (v < 0) {
            continue;
        }
        const auto found = audioOutputs.find(v); // a lookup that never adds an entry
        if (found == audioOutputs.end()) {
            std::printf("WARNING : connection %d -> %d output not found\n", inputId, v);
            continue;
        }
        ACableOutput* output = found->second;
        // A jack of a module that no rack slot shows is disabled: no cable hangs from it.
        if (!input->isEnabled() || !output->isEnabled()) {
            continue;
        }
        Cable* cable = view->addCable(input->getCentreX(), input->getCentreY(), output->getCentreX(),
                                      output->getCentreY(), input);
        if (cable) {
            cable->setFlavor(output->getFlavor());
        }
    }
    if (dragging) {
        draggedCable = view->addCable(dragStartX, dragStartY, dragEndX, dragEndY, dragInput);
        if (draggedCable) {
            draggedCable->setFlavor(dragOutput ? dragOutput->getFlavor() : kDraggedFromInputFlavor);
            draggedCable->setFingerImmunity(true);
            view->setSelectedCable(draggedCable);
        }
    }
    view->endCableCheck();
}

// ---------------------------------------------------------------------------------------------
// Menus

void CableConnectionManager::connectorListHasChanged() {
    menuDirty.fill(true);
}

COptionMenu* CableConnectionManager::buildConnectMenu(MenuKind kind) {
    if (kind == kSyncInputMenu) {
        auto* list = new AOptionMenu(CRect(0, 0, 0, 0), kInputConnectMenuTag, this, "", -1);
        for (const auto& [id, output] : syncOutputs) {
            if (output->isEnabled()) {
                list->addParamEntry(output->getName().c_str(), id);
            }
        }
        return list;
    }
    const Category& categories = kind == kOutputMenu       ? audioInputsByCategory
                                 : kind == kAudioInputMenu ? audioOutputsByCategory
                                                           : triggerOutputsByCategory;
    const long tag = kind == kOutputMenu ? kOutputCategoryMenuTag : kInputConnectMenuTag;
    auto* connect = new COptionMenu(CRect(0, 0, 0, 0), this, kConnectMenuTag);
    for (const auto& [category, jacks] : categories) {
        auto* list = new AOptionMenu(CRect(0, 0, 0, 0), tag, this, "", -1);
        for (ACable* jack : jacks) {
            if (jack->isEnabled()) {
                list->addParamEntry(jack->getName().c_str(), jack->getId());
            }
        }
        if (list->getNbEntries() > 0) {
            connect->addEntry(list, category.c_str());
        }
        list->forget(); // the entry holds it, when there is one
    }
    return connect;
}

COptionMenu* CableConnectionManager::menuOf(MenuKind kind) {
    static constexpr long kTags[kMenuKinds] = {kOutputMenuTag, kAudioInputMenuTag, kTriggerInputMenuTag,
                                               kSyncInputMenuTag};
    COptionMenu*& menu = menus[kind];
    const bool fresh = menu == nullptr;
    if (fresh) {
        menu = new COptionMenu(CRect(0, 0, 0, 0), this, kTags[kind]);
    }
    if (fresh || menuDirty[kind]) {
        menuDirty[kind] = false;
        COptionMenu* connect = buildConnectMenu(kind);
        if (fresh) {
            menu->addEntry(connect, kConnectText);
        } else {
            menu->getEntry(kConnectEntry)->setSubmenu(connect);
        }
        connect->forget(); // held by the "Connect" entry
    }
    // The status part is redone at every opening.
    while (menu->getNbEntries() > kConnectEntry + 1) {
        menu->removeEntry(menu->getNbEntries() - 1);
    }
    menu->addSeparator();
    menu->addEntry(kRemoveText);
    menu->addSeparator();
    return menu;
}

COptionMenu* CableConnectionManager::buildAudioInMenu(int outputId) {
    COptionMenu* menu = menuOf(kOutputMenu);
    for (const auto& [id, input] : audioInputs) {
        if (instrument && instrument->getParameter(id) == static_cast<float>(outputId)) {
            menu->addEntry(connectedTo(*input).c_str());
        }
    }
    if (menu->getNbEntries() == kFirstStatusEntry) {
        menu->addEntry(kNotConnectedText);
    }
    return menu;
}

void CableConnectionManager::setInputStatus(COptionMenu* menu, int inputId,
                                            const std::map<int, ACableOutput*>& outputs) {
    const int32_t v = readConnection(inputId);
    if (v < 0) {
        menu->addEntry(kNotConnectedText);
        return;
    }
    const auto found = outputs.find(v);
    if (found != outputs.end()) {
        menu->addEntry(connectedTo(*found->second).c_str());
    } else {
        menu->addEntry(("Connected to [ " + std::to_string(v) + " ]").c_str());
    }
}

COptionMenu* CableConnectionManager::buildAudioOutMenu(int inputId) {
    COptionMenu* menu = menuOf(kAudioInputMenu);
    setInputStatus(menu, inputId, audioOutputs);
    return menu;
}

COptionMenu* CableConnectionManager::buildTriggOutMenu(int inputId) {
    COptionMenu* menu = menuOf(kTriggerInputMenu);
    setInputStatus(menu, inputId, triggerOutputs);
    return menu;
}

COptionMenu* CableConnectionManager::buildSyncOutMenu(int inputId) {
    COptionMenu* menu = menuOf(kSyncInputMenu);
    setInputStatus(menu, inputId, syncOutputs);
    return menu;
}

COptionMenu* CableConnectionManager::getOutputConnectorMenuFor(ACableInput* jack) {
    if (!jack) {
        return nullptr;
    }
    const int32_t type = jack->getSignalType();
    if (type & ACable::CABLE_TYPE_AUDIO) {
        return buildAudioOutMenu(jack->getId());
    }
    if (type & ACable::CABLE_TYPE_TRIGGER) {
        return buildTriggOutMenu(jack->getId());
    }
    if (type & ACable::CABLE_TYPE_SYNC) {
        return buildSyncOutMenu(jack->getId());
    }
    return nullptr;
}

void CableConnectionManager::popUp(ACable* jack, COptionMenu* menu) {
    if (!menu) {
        return;
    }
    // Zero-sized, at the jack's lower left corner (jacks are square).
    const CCoord left = jack->getAbsolutePosX(false);
    const CCoord top = jack->getAbsolutePosY(false) + jack->getWidth();
    menu->setViewSize(CRect(left, top, left, top), true);
    if (AFrame* host = jack->getFrame()) {
        host->showMenu(menu);
    }
}

void CableConnectionManager::connectionMenu(ACableInput* jack) {
    if (!jack) {
        return;
    }
    menuJack = jack;
    menuInputId = jack->getId();
    menuOutputId = -1;
    popUp(jack, getOutputConnectorMenuFor(jack));
}

void CableConnectionManager::connectionMenu(ACableOutput* jack) {
    if (!jack) {
        return;
    }
    menuJack = jack;
    menuOutputId = jack->getId();
    menuInputId = -1;
    if (jack->getSignalType() & ACable::CABLE_TYPE_AUDIO) {
        popUp(jack, buildAudioInMenu(jack->getId()));
    }
}

void CableConnectionManager::valueChanged(CControl* control) {
    if (ACable* jack = menuJack) {
        menuJack = nullptr;
        if (AFrame* host = jack->getFrame()) {
            host->hideMenu(false);
        }
    }
    if (!control) {
        return;
    }
    const float chosen = control->getValue();
    const long index = std::isfinite(chosen) ? static_cast<long>(chosen) : -1;
    const auto entryValue = [control, index]() {
        const auto* list = dynamic_cast<const AOptionMenu*>(control);
        return list ? list->getParameter(index) : -1;
    };
    switch (control->getTag()) {
    case kOutputMenuTag:
        if (index == kRemoveEntry) {
            unplugOutput(menuOutputId);
        }
        break;
    case kAudioInputMenuTag:
    case kTriggerInputMenuTag:
    case kSyncInputMenuTag:
        if (index == kRemoveEntry && menuInputId >= 0) {
            unplugInput(menuInputId);
        }
        break;
    case kOutputCategoryMenuTag: {
        const int inputId = entryValue();
        if (inputId >= 0 && menuOutputId >= 0) {
            writeConnection(instrument, inputId, static_cast<float>(menuOutputId));
        }
        break;
    }
    case kInputConnectMenuTag: {
        const int outputId = entryValue();
        if (outputId >= 0 && menuInputId >= 0) {
            writeConnection(instrument, menuInputId, static_cast<float>(outputId));
        }
        break;
    }
    default:
        break;
    }
}

#include "plugin/ControlMapAccess.h"

#include "midimap/ControlManager.h"
#include "midimap/ControlMapHandler.h"
#include "midimap/ControlMapRepository.h"
#include "midimap/MidiNRPNHandler.h"
#include "midimap/RefCountedSingleton.h"

namespace {

// No repository, no configuration: every controller reaches no parameter, learning never starts.
class AccesCartesMinimal final : public ControlMapAccess {
public:
    explicit AccesCartesMinimal(MidiNRPNListener* listener) : parseur(listener) {}

    void openRepository(const juce::File&) override {}
    bool parseNRPN(int controller, int value) override {
        return parseur.handleNRPNCtrlMessage(controller, value);
    }
    int currentMapId() const override { return -1; }
    int defaultMapId() override { return -1; }
    void load(int) override {}
    bool isLearning() const override { return false; }
    void learn(Type, int, float) override {}
    void processControl(Type, int, float) override {}
    void processMapping(Receiver&) override {}

private:
    MidiNRPNHandler parseur;
};

// The instance's ControlManager: the parser and the client of subsystem 4.
class AccesControlManager final : public ControlMapAccess, private ControlMapHandler {
public:
    explicit AccesControlManager(MidiNRPNListener* listener) : manager(listener) {}

    void openRepository(const juce::File& folder) override {
        // Made when missing, so that the configurations made in this session can be written there
        // when the repository goes; an empty folder holds none, and the start is the same.
        if (const juce::Result made = folder.createDirectory(); made.failed()) {
            juce::Logger::writeToLog("Control map: cannot create " + folder.getFullPathName() + ": " +
                                     made.getErrorMessage());
        }
        // A counted reference for the time of the first load; the client keeps its own.
        auto repository = RefCountedSingleton<ControlMapRepository>::getInstance();
        if (repository) {
            repository->init(folder);
        }
        if (ControlMap* defaut = manager.mClient.getDefault()) {
            manager.mClient.load(defaut->mName);
        }
    }
    bool parseNRPN(int controller, int value) override {
        return manager.handleNRPNCtrlMessage(controller, value);
    }
    int currentMapId() const override { return manager.mClient.getCurrentMapId(); }
    int defaultMapId() override {
        const ControlMap* defaut = manager.mClient.getDefault();
        return defaut != nullptr ? defaut->mId : -1;
    }
    void load(int id) override { manager.mClient.load(id); }
    bool isLearning() const override { return manager.mClient.mLearnMode.load(); }
    void learn(Type type, int id, float value) override { manager.mClient.learn(type, id, value); }
    void processControl(Type type, int id, float value) override {
        manager.mClient.processControl(type, id, value);
    }
    void processMapping(Receiver& receiver) override {
        cible = &receiver;
        manager.mClient.processMapping(this);
    }
    ControlManager* Manager() override { return &manager; }

private:
    void handleControl(int parameter, float value) override { cible->handleControl(parameter, value); }

    ControlManager manager;
    Receiver* cible = nullptr;
};

} // namespace

std::unique_ptr<ControlMapAccess> CreeAccesCartes(MidiNRPNListener* listener) {
    return std::make_unique<AccesControlManager>(listener);
}

std::unique_ptr<ControlMapAccess> CreeAccesCartesMinimal(MidiNRPNListener* listener) {
    return std::make_unique<AccesCartesMinimal>(listener);
}

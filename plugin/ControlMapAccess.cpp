#include "plugin/ControlMapAccess.h"

#include "midimap/MidiNRPNHandler.h"

namespace {

// No repository, no configuration: every controller reaches no parameter, learning never starts.
class AccesCartesMinimal final : public ControlMapAccess {
public:
    explicit AccesCartesMinimal(MidiNRPNListener* listener) : parseur(listener) {}

    void openRepository(const juce::File&) override {}
    bool parseNRPN(int controller, int value) override { return parseur.handleNRPNCtrlMessage(controller, value); }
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

} // namespace

std::unique_ptr<ControlMapAccess> CreeAccesCartesMinimal(MidiNRPNListener* listener) {
    return std::make_unique<AccesCartesMinimal>(listener);
}

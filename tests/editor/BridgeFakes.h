// Fakes of the instrument bridge's narrow parts: an engine status the test sets by hand, and a
// patch that records the filter types asked of it and answers connections from a table.
#pragma once

#include "editor/EngineStatusInterface.h"
#include "editor/PatchConnectionsInterface.h"

#include <array>
#include <map>
#include <utility>
#include <vector>

namespace bridgefakes {

struct FakeEngineStatus : EngineStatusInterface {
    bool midiActive = false;
    int sequencerStatus = 0;
    int step = 0;
    std::array<int, 2> lfos{};
    std::array<int, 4> followers{};
    std::array<int, 2> audioIns{};
    long channel = 0;

    bool getMidiActive() override { return midiActive; }
    int getSequencerStatus() override { return sequencerStatus; }
    int getCurrentSequencerStep() override { return step; }
    int getLfoStatus(int which) override { return lfos.at(static_cast<std::size_t>(which)); }
    int getPulseSuiveur(int which) override { return followers.at(static_cast<std::size_t>(which)); }
    int getAudioInStatus(int which) override { return audioIns.at(which == 0 ? 0 : 1); }
    long getMidiChannel() override { return channel; }
    void setMidiChannel(long value) override { channel = value; }
};

struct FakePatch : PatchConnectionsInterface {
    std::map<int, int> connections;
    /// (filter, type) of every setFilterType, in order.
    std::vector<std::pair<int, int>> filterTypes;

    void setConnection(int inputId, int outputId) override {
        connections[inputId] = outputId < 0 ? -1 : outputId;
    }
    int getConnection(int inputId) override {
        auto found = connections.find(inputId);
        return found == connections.end() ? -1 : found->second;
    }
    void setFilterType(int filter, int type) override { filterTypes.emplace_back(filter, type); }
};

} // namespace bridgefakes

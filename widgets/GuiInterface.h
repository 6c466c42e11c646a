// GuiInterface: the bridge that carries values from the instrument to the widgets. It keeps a
// registry from parameter id to the receivers that show the id, in registration order (one
// receiver may stand under several ids, one id may hold several receivers), and hands each value
// to every receiver of its id.
//
// GUI thread only: the registry is not locked and changes whenever panels are built or rebuilt.
// What the instrument reports from other threads is recorded in GuiReports and handed out here
// at the next idle. A receiver may change the registry while it takes a value (a rack exchanges
// its module panel): the hand-out of that value then skips the receivers that left.
#pragma once

#include <cstdint>
#include <map>

class AParameterReceptor;
class APanel;
class InstrumentInterface;

class GuiInterface {
public:
    GuiInterface() = default;
    /// Frees the registry, not the receivers; they forget this bridge.
    virtual ~GuiInterface();

    GuiInterface(const GuiInterface&) = delete;
    GuiInterface& operator=(const GuiInterface&) = delete;

    virtual void setInstrumentInterface(InstrumentInterface* instrument);
    virtual InstrumentInterface* getInstrumentInterface();
    /// Hands the value to every receiver registered under `id`, first registered first; nothing
    /// when there is none.
    virtual void setParameter(int id, float value);
    /// The same with the receivers' setIntParameter.
    virtual void setIntParameter(int id, int value);
    /// The same with the receivers' setHighlight.
    virtual void setHighlight(int id, float value);

    /// Adds one registration of `receiver` under `id`, after those already there.
    void addParameterListener(int id, AParameterReceptor* receiver);
    /// Removes the first registration of `receiver` under `id`; nothing when there is none.
    void removeParameterListener(int id, AParameterReceptor* receiver);
    /// Removes every registration of `receiver`, under any id.
    void removeAllRegistrations(AParameterReceptor* receiver);

    /// Number of registrations under `id`.
    int countRegistrations(int id) const;
    /// Whether `receiver` is registered under `id` at least once.
    bool isRegistered(int id, const AParameterReceptor* receiver) const;

    /// The editor's content panel, stored when it is built; the connection model looks up jacks
    /// in it.
    void setRootPanel(APanel* panel) { rootPanel = panel; }
    APanel* getRootPanel() const { return rootPanel; }

private:
    template <typename Call> void fanOut(int id, Call call);
    /// Takes this bridge out of the receiver's list once it holds none of its registrations.
    void forgetUnlessRegistered(AParameterReceptor* receiver);

    std::multimap<int, AParameterReceptor*> registry;
    InstrumentInterface* instrument = nullptr;
    APanel* rootPanel = nullptr;
    /// Counts every change of the registry, so that a hand-out notices one made by a receiver.
    uint64_t generation = 0;
};

#pragma once

// Receiver of the smoothed parameter values that a control-map client hands out. The plug-in
// instance implements it by setting the parameter without reporting it to the host as automation.
// Called on the host audio thread, with the client lock held: it must not block or allocate.
class ControlMapHandler {
public:
    // parameter is an instrument parameter index, value its new value.
    virtual void handleControl(int parameter, float value) = 0;

protected:
    ~ControlMapHandler() = default;
};

// AParameterReceptor: what an object implements to show a parameter of the instrument. It is
// registered with a GuiInterface under one or more ids and gets every value of those ids.
//
// A receiver stores the value and asks for a repaint; the next draw shows it. The receivers that
// rebuild part of the tree on a value (racks, filter panels) do so on the GUI thread, where the
// values are handed out (see GuiReports).
//
// A receiver knows the bridges it is registered with: destroying it takes every registration it
// holds out of them, so a bridge never hands a value to a receiver that is gone. A bridge that
// goes first lets its receivers forget it.
#pragma once

#include <vector>

class GuiInterface;

class AParameterReceptor {
public:
    AParameterReceptor() = default;
    /// Leaves every registry that holds it.
    virtual ~AParameterReceptor();

    AParameterReceptor(const AParameterReceptor&) = delete;
    AParameterReceptor& operator=(const AParameterReceptor&) = delete;

    /// A value of parameter `id` (normalised 0..1, or a connection's output id): stored, and the
    /// receiver marked for repaint.
    virtual void setParameter(int id, float value) = 0;
    /// An integer value of `id`; nothing by default.
    virtual void setIntParameter(int id, int value);
    /// A highlight level; every receiver of this system ignores it.
    virtual void setHighlight(float value) = 0;

private:
    friend class GuiInterface;
    /// The bridges that hold at least one registration of this receiver.
    std::vector<GuiInterface*> registries;
};

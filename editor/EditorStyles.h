// The widget styles every panel of the editor shares, written as style rows (WidgetTable.h): ten
// knob styles, six switch styles and four jack styles, made by ZalkGuiInterface at their first use.
// Rows reach them through the references below, which check the index when the table is compiled.
#pragma once

#include "editor/WidgetTable.h"

#include <iterator>

namespace EditorStyles {

using WidgetTable::connectorStyle;
using WidgetTable::knobStyle;
using WidgetTable::StyleRow;
using WidgetTable::switchStyle;

inline constexpr StyleRow kKnobStyles[] = {
    knobStyle("0", 6004, 44, 45, 64),
    knobStyle("1", 6020, 49, 44, 64),
    knobStyle("2", 6021, 44, 42, 64),
    knobStyle("3", 6041, 46, 44, 3).jumping().turning(2.6179938f, 3.6651914f), // from 5/6 pi to 7/6 pi
    knobStyle("4", 6040, 44, 42, 64),
    knobStyle("5", 6005, 27, 24, 64),
    knobStyle("6", 6100, 95, 95, 64),
    knobStyle("7", 6101, 62, 50, 5),
    knobStyle("8", 6102, 46, 44, 2).stepped(),
    knobStyle("9", 6103, 18, 11, 5).linearOnly().stepped(),
};

inline constexpr StyleRow kSwitchStyles[] = {
    switchStyle("0", 4013, 29, 24, 2),
    switchStyle("1", 5000, 18, 17, 2),
    switchStyle("2", 4014, 15, 15, 2).reversedFrames(),
    switchStyle("3", 4015, 15, 15, 2).reversedFrames(),
    switchStyle("4", 4016, 15, 15, 2).reversedFrames(),
    switchStyle("5", 4017, 32, 33, 2),
};

/// Plain audio jacks, modulation jacks (64 frames showing the amount), trigger jacks, sync jacks.
inline constexpr StyleRow kConnectorStyles[] = {
    connectorStyle("0", 9000, 19, 19),
    connectorStyle("1", 9002, 20, 20, 64),
    connectorStyle("2", 9001, 21, 21).connectedFrame(),
    connectorStyle("3", 9003, 21, 21, 2).connectedFrame(),
};

inline constexpr int kKnobStyleCount = static_cast<int>(std::size(kKnobStyles));
inline constexpr int kSwitchStyleCount = static_cast<int>(std::size(kSwitchStyles));
inline constexpr int kConnectorStyleCount = static_cast<int>(std::size(kConnectorStyles));

/// Entry i of a shared table; not a constant (so no build) outside the table.
consteval WidgetTable::KnobRef sharedKnob(int i) {
    if (i < 0 || i >= kKnobStyleCount) {
        throw "no such shared knob style";
    }
    return {WidgetTable::StyleSource::Shared, i};
}
consteval WidgetTable::SwitchRef sharedSwitch(int i) {
    if (i < 0 || i >= kSwitchStyleCount) {
        throw "no such shared switch style";
    }
    return {WidgetTable::StyleSource::Shared, i};
}
consteval WidgetTable::ConnectorRef sharedConnector(int i) {
    if (i < 0 || i >= kConnectorStyleCount) {
        throw "no such shared jack style";
    }
    return {WidgetTable::StyleSource::Shared, i};
}

/// The jack styles by use.
inline constexpr WidgetTable::ConnectorRef kAudioJack = sharedConnector(0);
inline constexpr WidgetTable::ConnectorRef kModulationJack = sharedConnector(1);
inline constexpr WidgetTable::ConnectorRef kTriggerJack = sharedConnector(2);
inline constexpr WidgetTable::ConnectorRef kSyncJack = sharedConnector(3);

} // namespace EditorStyles

// The rack module layouts against the parameter table: every id a widget binds is a parameter of
// the right kind whose patch keyword is the one the row documents (counted up for the later
// instances of a module), every output id names the documented engine output, and every widget
// lies inside its panel.
#include "editor/racks/ModuleLayouts.h"
#include "parameters/ParameterTable.h"

#include <gtest/gtest.h>

#include <span>
#include <string>

using namespace ModuleLayouts;
using ParameterModel::FindOutput;
using ParameterModel::FindParameter;
using ParameterModel::ParameterKind;

namespace {

/// The keyword of instance k: the instance number is the last '1' of instance 0's keyword.
std::string countedUp(const char* keyword, int k) {
    // For instance 0 or a keyword with no '1', the keyword comes back unchanged; otherwise its
    // last '1' becomes '1' + k, so "SELECT_FILTRE1" with k = 2 gives "SELECT_FILTRE3".
    std::string text = keyword;
    const auto at = text.rfind('1');
    if (k > 0 && at != std::string::npos) {
        text[at] = static_cast<char>('1' + k);
    }
    return text;
}

// Checks that the id has a row, that the row has the expected keyword, and that its kind is Cable
// exactly when `cable` is true. A failed ASSERT_NE leaves only this helper, so the caller goes on
// with its next widget.
void expectParameter(int id, const std::string& keyword, bool cable, const std::string& where) {
    const auto* row = FindParameter(id);
    ASSERT_NE(row, nullptr) << where << " id " << id;
    EXPECT_EQ(std::string(row->keyword), keyword) << where << " id " << id;
    EXPECT_EQ(row->kind == ParameterKind::Cable, cable) << where << " id " << id;
}

void expectOutput(int id, const std::string& name, const std::string& where) {
    const auto* out = FindOutput(id);
    ASSERT_NE(out, nullptr) << where << " output " << id;
    // An output matches on either its name or its alias; a null name or alias is skipped rather
    // than compared.
    const bool named = (out->name && name == out->name) || (out->alias && name == out->alias);
    EXPECT_TRUE(named) << where << " output " << id << " is " << (out->name ? out->name : "") << ", not "
                       << name;
}

void expectWidget(const Widget& w, int k, const std::string& where) {
    const WidgetRow& row = *w.row;
    // Knobs, switches and selects must bind a non-cable parameter, and lamps must bind no id (-1).
    // A modulation input first checks its second id against secondKeyword, then falls through to
    // be checked as a cable input. Outputs are looked up among the engine outputs instead.
    switch (row.kind) {
    case WidgetKind::Knob:
    case WidgetKind::Switch:
    case WidgetKind::Select:
        expectParameter(w.id, countedUp(row.keyword, k), false, where);
        break;
    case WidgetKind::Lamp:
        EXPECT_EQ(w.id, -1) << where;
        break;
    case WidgetKind::ModulationInput:
        // If this assert fails, it returns from expectWidget, so neither id of this widget is
        // checked.
        ASSERT_NE(row.secondKeyword, nullptr) << where;
        expectParameter(w.second, countedUp(row.secondKeyword, k), false, where);
        [[fallthrough]];
    case WidgetKind::Input:
        expectParameter(w.id, countedUp(row.keyword, k), true, where);
        break;
    case WidgetKind::Output:
        expectOutput(w.id, countedUp(row.keyword, k), where);
        break;
    default:
        ADD_FAILURE() << where << ": a module panel makes no widget of kind " << static_cast<int>(row.kind);
    }
}

void expectRows(std::span<const WidgetRow> rows, int k, const std::string& where) {
    for (const Widget& w : instance(rows, k, "", "")) {
        expectWidget(w, k, where);
    }
}

// `instances` is how many copies of the module the loop below counts keywords up for, for example
// 6 for the envelopes and 4 for the followers. `geometry` is the panel size that the bounds test
// measures places against.
struct Module {
    const ModuleLayout* layout;
    int instances;
    const PanelGeometry* geometry;
};

const Module kModules[] = {
    {&kLfo, 1, &kPanel2U},      {&kBode, 1, &kPanel2U},    {&kFormant, 1, &kPanel2U},
    {&kEnvelope, 6, &kPanel1U}, {&kTrig, 1, &kPanel1U},    {&kNoise, 1, &kPanel1U},
    {&kRingMod, 1, &kPanel1U},  {&kSuiveur, 4, &kPanel1U}, {&kSampleAndHold, 2, &kPanel1U},
};

} // namespace

TEST(ModuleLayouts, EveryBindingIsTheDocumentedParameterOrOutput) {
    for (const Module& module : kModules) {
        for (int k = 0; k < module.instances; ++k) {
            expectRows(module.layout->rows, k,
                       std::string(module.layout->className) + " #" + std::to_string(k));
        }
    }
    // Filter n binds its select parameter at kSelectParameter + n * kSelectStride, and the keyword
    // is counted up from the instance 0 keyword.
    for (int n = 0; n < 3; ++n) {
        const std::string where = "filter " + std::to_string(n);
        expectRows(Filter::kJacks, n, where);
        expectRows(Filter::kKnobs, n, where);
        expectRows(Filter::kSelects, n, where);
        expectParameter(Filter::kSelectParameter + Filter::kSelectStride * n, countedUp("SELECT_FILTRE1", n),
                        false, where);
    }
}

TEST(ModuleLayouts, WidgetsLieInsideTheirPanel) {
    for (const Module& module : kModules) {
        for (const WidgetRow& row : module.layout->rows) {
            // Menu-only widgets are not placed on the panel, so their place is not held to its
            // bounds.
            if (row.show == WidgetTable::Show::MenuOnly) {
                continue;
            }
            EXPECT_GE(row.place.x, 0)
                << module.layout->className << " " << (row.keyword ? row.keyword : "lamp");
            EXPECT_GE(row.place.y, 0) << module.layout->className;
            EXPECT_LT(row.place.x, module.geometry->width) << module.layout->className << " " << row.keyword;
            EXPECT_LT(row.place.y, module.geometry->height) << module.layout->className << " " << row.keyword;
        }
    }
}

TEST(ModuleLayouts, SlotParametersCoverTheCatalogues) {
    for (const RackGeometry* rack : {&kRack2U, &kRack1U}) {
        // The kind each slot parameter must have is picked by which rack is being checked.
        const ParameterKind kind = rack == &kRack2U ? ParameterKind::Rack2U : ParameterKind::Rack1U;
        for (int s = 0; s < rack->slotCount; ++s) {
            const int id = rack->firstSlotParameter + s;
            const auto* row = FindParameter(id);
            ASSERT_NE(row, nullptr);
            EXPECT_EQ(row->kind, kind) << id;
            // Each slot value indexes a module in the catalogue, so a rack with 10 modules must
            // give its slot parameters a maximum of 9.
            EXPECT_EQ(ParameterModel::RangeOf(id).max, static_cast<float>(rack->moduleCount - 1)) << id;
        }
        // The slots must tile the rack's width exactly.
        EXPECT_EQ(rack->slotCount * rack->slotWidth, rack->width);
    }
    EXPECT_EQ(std::size(kRack2UNames), static_cast<std::size_t>(kRack2U.moduleCount));
    EXPECT_EQ(std::size(kRack1UNames), static_cast<std::size_t>(kRack1U.moduleCount));
    // The 1U slot parameters must start right after the last 2U slot parameter.
    EXPECT_EQ(kRack1U.firstSlotParameter, kRack2U.firstSlotParameter + kRack2U.slotCount);
}

TEST(ModuleLayouts, EachFilterTypeShowsOneOfTheSharedModulationInputs) {
    ASSERT_EQ(Filter::kTypes.size(), static_cast<std::size_t>(Filter::kTypeCount));
    // The first frequency modulation input and the resonance input share one place, so each filter
    // type shows only one of them there.
    const WidgetRow& fm = Filter::kJacks[Filter::kFirstFmInput];
    const WidgetRow& res = Filter::kJacks[Filter::kResonanceInput];
    EXPECT_EQ(fm.place.x, res.place.x);
    EXPECT_EQ(fm.place.y, res.place.y);
    // The ids are for instance 0; idOf(2) must be 10 higher, so the same jack of the third filter
    // is checked too.
    const int hidden[] = {574, 573, 573, 574}; // the input each type disconnects, filter 1
    for (int t = 0; t < Filter::kTypeCount; ++t) {
        const auto& type = Filter::kTypes[t];
        EXPECT_NE(type.modulationInput, type.hiddenInput) << t;
        EXPECT_EQ(Filter::kJacks[type.hiddenInput].idOf(0), hidden[t]) << t;
        EXPECT_EQ(Filter::kJacks[type.hiddenInput].idOf(2), hidden[t] + 10) << t;
        // Every knob index a type places must be a valid index below KnobCount.
        for (const auto& place : type.knobs) {
            EXPECT_LT(place.knob, static_cast<int>(Filter::KnobCount)) << t;
        }
    }
}

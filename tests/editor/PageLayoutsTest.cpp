// The three pages' layouts against the parameter table: every bound id exists and is what the
// layout's keyword says it is, jacks bind cables and outputs of their signal type, no id is bound
// twice by mistake, and spot checks of places and names.
#include "editor/PageLayouts.h"
#include "parameters/ParameterModel.h"
#include "parameters/ParameterTable.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

using namespace PageLayouts;
using ParameterModel::FindOutput;
using ParameterModel::FindParameter;
using ParameterModel::ParameterKind;

namespace {

// The three layouts every test below walks, in a fixed order: modules (design), sequencer,
// keyboard.
const PageLayout* const kPages[] = {&kDesign, &kSequencer, &kKeyboard};

// The kinds that are cable jacks. Input and ModulationInput bind cable parameters. Output binds an
// output id instead.
bool isJack(WidgetKind kind) {
    return kind == WidgetKind::Input || kind == WidgetKind::ModulationInput || kind == WidgetKind::Output;
}

/// Whether the widget binds `id` as a parameter (everything but outputs, zones and the unbound).
bool bindsParameter(WidgetKind kind) {
    // Any kind not listed here falls to the default and counts as binding a parameter. A new
    // widget kind is therefore checked as one unless it is added to this list.
    switch (kind) {
    case WidgetKind::Lamp:
    case WidgetKind::Display:
    case WidgetKind::Keyboard:
    case WidgetKind::HitZone:
    case WidgetKind::Output:
        return false;
    default:
        return true;
    }
}

/// The parameter row whose patch keyword names `id`: its own, or for a ganged driver control the
/// parameter of the group's first oscillator.
const ParameterModel::ParameterInfo* namedRow(int id) {
    // A null row is returned as is, and the caller's ASSERT reports it.
    const ParameterModel::ParameterInfo* row = FindParameter(id);
    if (row && row->kind == ParameterKind::Ganged) {
        // MembresGanges fills up to three member ids into the zero-initialised array. Only the
        // first member's row is used for the keyword.
        std::array<int, 3> members{};
        EXPECT_TRUE(ParameterModel::MembresGanges(id, members));
        return FindParameter(members[0]);
    }
    return row;
}

// Used in SCOPED_TRACE so that a failure names the page class, the id, the keyword and the name of
// the offending widget.
std::string describe(const PageLayout& page, const Widget& w) {
    return std::string(page.className) + " widget id " + std::to_string(w.id) + " (" + w.keyword + " / " +
           w.name + ")";
}

} // namespace

// Outputs are matched by name against the output table. Parameter-binding widgets are matched
// against the keyword of namedRow. Lamps, displays, keyboards and hit zones are skipped.
TEST(PageLayouts, EveryBoundIdIsTheParameterOrOutputItsKeywordNames) {
    for (const PageLayout* page : kPages) {
        for (const Widget& w : expand(*page)) {
            SCOPED_TRACE(describe(*page, w));
            // The kind is read from the widget's table row (w.row), not from the widget itself.
            const WidgetKind kind = w.row->kind;
            if (kind == WidgetKind::Output) {
                const ParameterModel::OutputInfo* out = FindOutput(w.id);
                ASSERT_NE(out, nullptr);
                ASSERT_NE(out->name, nullptr);
                EXPECT_EQ(w.keyword, out->name);
                continue;
            }
            if (!bindsParameter(kind)) {
                continue;
            }
            const ParameterModel::ParameterInfo* row = namedRow(w.id);
            ASSERT_NE(row, nullptr);
            // A row with no keyword is accepted only if the parameter's own keyword is empty. A
            // keyword the parameter has cannot silently go missing from the page.
            if (w.row->keyword) {
                EXPECT_EQ(w.keyword, row->keyword);
            } else {
                EXPECT_STREQ(row->keyword, "") << "the layout leaves out a keyword the parameter has";
            }
            // A negative second id means the widget binds one parameter only. The same convention
            // is skipped in NoIdIsBoundTwiceByMistake.
            if (w.second >= 0) {
                const ParameterModel::ParameterInfo* second = namedRow(w.second);
                ASSERT_NE(second, nullptr);
                EXPECT_EQ(w.secondKeyword, second->keyword);
            }
            // Jacks bind cable parameters; everything else a value.
            const bool cable = row->kind == ParameterKind::Cable;
            // Outputs were handled above, so the jacks that reach this line are the two input
            // kinds. Those must bind Cable parameters, and every other kind must not.
            EXPECT_EQ(cable, kind == WidgetKind::Input || kind == WidgetKind::ModulationInput);
        }
    }
}

// Set equality makes any new keyword-less binding fail, as does a listed one that disappears. The
// reset index and the three legends are the only parameters allowed to have no keyword.
TEST(PageLayouts, ParametersWithoutKeywordAreTheOnesTheirLegendsName) {
    struct Legend {
        int id;
        const char* longName;
    };
    // The widgets of the pages bound to parameters that the patch text does not name.
    const Legend legends[] = {{356, "A440"}, {243, "Pitch Bend Wheel"}, {244, "Modulation Wheel"}};
    // A set, so a parameter bound by several keyword-less widgets counts once.
    std::set<int> unnamed;
    for (const PageLayout* page : kPages) {
        for (const Widget& w : expand(*page)) {
            if (bindsParameter(w.row->kind) && !w.row->keyword) {
                unnamed.insert(w.id);
            }
        }
    }
    std::set<int> expected{ParameterModel::kIndexResetResonnateur};
    for (const Legend& l : legends) {
        expected.insert(l.id);
        // This also pins each legend id to the long name the page shows for it.
        EXPECT_STREQ(FindParameter(l.id)->longName, l.longName);
    }
    EXPECT_EQ(unnamed, expected);
}

// Every jack must have a category and a name. Its signal type follows from its keyword.
TEST(PageLayouts, JacksCarryTheSignalTypeOfWhatTheyBindAndACategory) {
    for (const PageLayout* page : kPages) {
        for (const Widget& w : expand(*page)) {
            if (!isJack(w.row->kind)) {
                continue;
            }
            SCOPED_TRACE(describe(*page, w));
            EXPECT_FALSE(w.category.empty());
            EXPECT_FALSE(w.name.empty());
            const std::string& word = w.keyword;
            // Trigger is tested before sync. A keyword containing both "TRIG" and "SYNC" is
            // therefore expected to carry kTrigger, and one with neither carries kAudio.
            const bool trigger = word.find("TRIG") != std::string::npos;
            const bool sync = word.find("SYNC") != std::string::npos;
            const int expected = trigger ? WidgetTable::kTrigger
                                 : sync  ? WidgetTable::kSync
                                         : WidgetTable::kAudio;
            EXPECT_EQ(w.row->signal, expected);
            // The second id of a modulation input is the control it modulates, and that parameter
            // must be of kind Control.
            if (w.row->kind == WidgetKind::ModulationInput) {
                EXPECT_EQ(namedRow(w.second)->kind, ParameterKind::Control);
            }
            // Only the two input kinds must be Show::Added. Outputs may use another show mode.
            if (w.row->kind != WidgetKind::Output) {
                EXPECT_EQ(w.row->show, Show::Added) << "inputs are always on the page";
            }
        }
    }
}

// Duplicates are counted per page and then across pages. Each has exactly one allowed exception.
TEST(PageLayouts, NoIdIsBoundTwiceByMistake) {
    // Alike controls on two pages: the VCA envelopes, knobs on the modules page and sliders on
    // the keyboard page. On the sequencer page each step's next step has a knob and a selector.
    const std::set<int> vcaEnvelopes{0, 2, 3, 5, 8, 10, 11, 13};
    std::set<int> nextSteps;
    // The ids 360 to 367 inclusive: eight ids, each allowed twice on the sequencer page.
    for (int id = 360; id <= 367; ++id) {
        nextSteps.insert(id);
    }

    // Each binding appends its page's class name. An id bound twice on one page appears twice in
    // its vector.
    std::map<int, std::vector<std::string>> parameters;
    // Output counts across all three pages, since an output may exist only once in the whole
    // editor.
    std::map<int, int> outputs;
    for (const PageLayout* page : kPages) {
        // Reset per page, so this map counts repeats within one page only.
        std::map<int, int> onPage;
        for (const Widget& w : expand(*page)) {
            if (w.row->kind == WidgetKind::Output) {
                ++outputs[w.id];
                continue;
            }
            if (!bindsParameter(w.row->kind)) {
                continue;
            }
            // Both the main and the second id count as bindings.
            for (int id : {w.id, w.second}) {
                if (id < 0) {
                    continue;
                }
                ++onPage[id];
                parameters[id].push_back(page->className);
            }
        }
        for (const auto& [id, count] : onPage) {
            if (count > 1) {
                // Within a page, only a sequencer next-step id may repeat, and then exactly twice.
                EXPECT_TRUE(page == &kSequencer && nextSteps.count(id) && count == 2)
                    << page->className << " binds " << id << " " << count << " times";
            }
        }
    }
    for (const auto& [id, pages] : parameters) {
        // Distinct pages only. A next-step id bound twice on the sequencer has two entries but one
        // distinct page, so it is not flagged here.
        const std::set<std::string> distinct(pages.begin(), pages.end());
        if (distinct.size() > 1) {
            // A parameter on more than one page must be a VCA envelope id, and on exactly two
            // pages.
            EXPECT_TRUE(vcaEnvelopes.count(id) && distinct.size() == 2) << id << " is bound on several pages";
        }
    }
    // Each output must be bound exactly once across all pages.
    for (const auto& [id, count] : outputs) {
        EXPECT_EQ(count, 1) << "output " << id;
    }
    // operator[] creates an empty entry for an id that is never bound. Its size 0 then fails, as
    // does a third binding.
    for (int id : vcaEnvelopes) {
        EXPECT_EQ(parameters[id].size(), 2u) << id;
    }
}

// Each spot must match at least one widget of that page by kind and id. Every match is then
// checked for place, name and category.
TEST(PageLayouts, SpotChecksOfPlacesNamesAndCategories) {
    struct Spot {
        const PageLayout* page;
        WidgetKind kind;
        int id;
        int x, y;
        const char* name;
        const char* category;
    };
    // An expected place of 0, 0 is compared like any other place, so those widgets must sit at the
    // origin.
    const Spot spots[] = {
        {&kDesign, WidgetKind::Knob, 1014 + 2, 510, 306, "Osc Driver 3 Frequency", ""},
        {&kDesign, WidgetKind::DoubleKnob, 62 + 88, 690, 306, "Osc 9 Tune", ""},
        {&kDesign, WidgetKind::ModulationInput, 592 + 64, 694, 485, "Osc 9 FM 2", "Osc"},
        {&kDesign, WidgetKind::Output, 44, 0, 0, "Osc 9 sync", "Osc"},
        {&kDesign, WidgetKind::Output, 133, 0, 0, "Osc 9 sync", "Oscillator"},
        {&kDesign, WidgetKind::ModulationInput, 1014 + 6, 539, 457, "Driver 3 PWM 2", "Osc"},
        {&kDesign, WidgetKind::ModulationInput, 695, 804, 592, "Mod 16", "Mixer"},
        {&kDesign, WidgetKind::Output, 72, 828, 592, "Out 16", "Mixer"},
        {&kDesign, WidgetKind::Switch, 540, 793, 514, "", ""},
        {&kDesign, WidgetKind::Input, 661, 962, 552, "Input", "VCA 2"},
        {&kDesign, WidgetKind::Output, 107, 407, 646, "Sequencer output 4", "Sequencer"},
        {&kDesign, WidgetKind::Select, 1015, 538, 499, "", ""},
        {&kSequencer, WidgetKind::Knob, 175, 575 + 132, 39 + 150, "5600 Hz Band Gain", ""},
        {&kSequencer, WidgetKind::Knob, 188, 587 + 132, 85 + 150, "5600 Hz Band Q", ""},
        {&kSequencer, WidgetKind::Knob, 166, 575, 189, "250 Hz Band Gain", ""},
        {&kSequencer, WidgetKind::Input, 753, 79 + 308, 283, "Sequencer step 8", "Sequencer"},
        {&kSequencer, WidgetKind::Output, 116, 0, 0, "Sequencer step 8", "Sequencer"},
        {&kSequencer, WidgetKind::Select, 750, 83 + 308, 203, "", ""},
        {&kKeyboard, WidgetKind::Slider, 11, 530, 88, "", ""},
        {&kKeyboard, WidgetKind::Select, 493, 168 + 207 + 11, 87, "", ""},
        {&kKeyboard, WidgetKind::Switch, 495, 151 + 207, 114, "", ""},
        {&kKeyboard, WidgetKind::Joystick, 247, 754, 51, "", ""},
        {&kKeyboard, WidgetKind::Output, 82, 0, 0, "Keyboard follow 4", "Keyboard"},
        {&kKeyboard, WidgetKind::Knob, 54, 932, 48, "", ""},
    };
    for (const Spot& s : spots) {
        SCOPED_TRACE(std::string(s.page->className) + " " + std::to_string(s.id));
        bool found = false;
        // Every widget with the kind and id is checked, not only the first one, so duplicates must
        // agree too.
        for (const Widget& w : expand(*s.page)) {
            if (w.row->kind != s.kind || w.id != s.id) {
                continue;
            }
            found = true;
            EXPECT_EQ(w.place.x, s.x);
            EXPECT_EQ(w.place.y, s.y);
            EXPECT_EQ(w.name, s.name);
            EXPECT_EQ(w.category, s.category);
        }
        EXPECT_TRUE(found);
    }
}

// The comparison is ordered, so the four displays must come out of expand in this order.
TEST(PageLayouts, PadLabelsAndNoteNames) {
    std::vector<std::pair<int, int>> places;
    for (const Widget& w : expand(kKeyboard)) {
        if (w.row->kind == WidgetKind::Display) {
            places.emplace_back(w.place.x, w.place.y);
        }
    }
    const std::vector<std::pair<int, int>> expected{{659, 18}, {659, 32}, {764, 18}, {764, 32}};
    EXPECT_EQ(places, expected);

    // Index n names octave n / 12 - 2 and pitch class n % 12. For example, 13 gives octave -1 and
    // class 1 (C#-1), 60 gives octave 3 and C, and 127 gives octave 8 and class 7 (G8).
    EXPECT_STREQ(Keyboard::kNoteNames[0], "C-2");
    EXPECT_STREQ(Keyboard::kNoteNames[13], "C#-1");
    EXPECT_STREQ(Keyboard::kNoteNames[60], "C3");
    EXPECT_STREQ(Keyboard::kNoteNames[127], "G8");
}

/*
 * Runs ControlMap through a table of edits, checking after each one that its two indexes still
 * agree, and then checks lookups on unmapped parameters, how a row's range survives re-adding or
 * moving, how processControl aims smoothing entries and drops values while the lock is held, the
 * learn ring's capacity, and copying. Results are compared as rows from rowsOf, which the table
 * shows ordered by type, then by control id, with the rows of one control in insertion order.
 */
#include "ControlMapChecks.h"
#include "LockHeldElsewhere.h"

#include "midimap/ControlMap.h"
#include "midimap/ControlMapSmoothingState.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

// One step of a case; each kind reads only the fields its ControlMap call takes, so Clear leaves
// all of them at their defaults and RemoveParameter reads only param.
struct Edit {
    enum Kind { Add, Remove, RemoveParameter, Clear } kind;
    Type type = kTypeNone;
    int id = 0;
    int param = 0;
};

// name becomes the generated test's name through the instantiation's lambda; expected is the rows
// after the last edit.
struct EditCase {
    const char* name;
    std::vector<Edit> edits;
    std::vector<Row> expected;
};

// googletest picks up this overload to print a case in failure messages, so a failure names its
// case instead of dumping the vectors.
void PrintTo(const EditCase& edits, std::ostream* out) {
    *out << edits.name;
}

// A Remove with param -1 drops every row of the control, as the RemoveWholeControl case shows.
void apply(ControlMap& map, const Edit& edit) {
    switch (edit.kind) {
    case Edit::Add:
        map.addEntry(edit.type, edit.id, edit.param);
        break;
    case Edit::Remove:
        map.removeEntry(edit.type, edit.id, edit.param);
        break;
    case Edit::RemoveParameter:
        map.removeParameter(edit.param);
        break;
    case Edit::Clear:
        map.clear();
        break;
    }
}

class ControlMapEdits : public testing::TestWithParam<EditCase> {};

// ASSERT inside the loop stops at the first edit that leaves the indexes out of step. The id and
// name must survive every edit, Clear included.
TEST_P(ControlMapEdits, KeepBothIndexesInStep) {
    ControlMap map(4, "Live");
    for (const Edit& edit : GetParam().edits) {
        apply(map, edit);
        ASSERT_TRUE(indexesInStep(map));
    }
    EXPECT_EQ(rowsOf(map), GetParam().expected);
    EXPECT_EQ(map.mId, 4);
    EXPECT_EQ(map.mName, "Live");
}

// Short aliases keep the table rows on one line; RemoveParameter and Clear are rarer and spelled
// out in full.
constexpr auto Add = Edit::Add;
constexpr auto Remove = Edit::Remove;

// In ReassignMovesTheParameter, parameter 10 moves to NRPN 300 and then back to cc 7, where it is
// appended after 20, giving cc 7 -> 20 then cc 7 -> 10. In the range case, only cc 0 and 7 and
// NRPN 16511 are kept: cc 128, cc 200, cc -1, NRPN 127, NRPN 16512, type 3 and kTypeNone are all
// refused.
INSTANTIATE_TEST_SUITE_P(
    Table, ControlMapEdits,
    testing::Values(
        EditCase{
            "OrderedByTypeThenIdRowsInInsertionOrder",
            {{Add, kTypeNRPN, 300, 5}, {Add, kTypeCC, 7, 20}, {Add, kTypeCC, 7, 10}, {Add, kTypeCC, 1, 3}},
            {{kTypeCC, 1, 3}, {kTypeCC, 7, 20}, {kTypeCC, 7, 10}, {kTypeNRPN, 300, 5}}},
        EditCase{
            "ReassignMovesTheParameter",
            {{Add, kTypeCC, 7, 10}, {Add, kTypeCC, 7, 20}, {Add, kTypeNRPN, 300, 10}, {Add, kTypeCC, 7, 10}},
            {{kTypeCC, 7, 20}, {kTypeCC, 7, 10}}},
        EditCase{
            "RemoveWholeControl",
            {{Add, kTypeCC, 7, 10}, {Add, kTypeCC, 8, 30}, {Add, kTypeCC, 7, 20}, {Remove, kTypeCC, 7, -1}},
            {{kTypeCC, 8, 30}}},
        EditCase{"RemoveMissingRowsChangesNothing",
                 {{Add, kTypeCC, 7, 10},
                  {Remove, kTypeCC, 7, 99},
                  {Remove, kTypeCC, 9, 10},
                  {Remove, kTypeNRPN, 7, 10},
                  {Edit::RemoveParameter, kTypeNone, 0, 55}},
                 {{kTypeCC, 7, 10}}},
        EditCase{"RemoveOneRowAndOneParameter",
                 {{Add, kTypeCC, 7, 10},
                  {Add, kTypeCC, 7, 20},
                  {Add, kTypeCC, 7, 30},
                  {Remove, kTypeCC, 7, 20},
                  {Edit::RemoveParameter, kTypeNone, 0, 10}},
                 {{kTypeCC, 7, 30}}},
        EditCase{"ClearThenAddAgain",
                 {{Add, kTypeCC, 7, 10}, {Add, kTypeNRPN, 130, 11}, {Edit::Clear}, {Add, kTypeCC, 7, 10}},
                 {{kTypeCC, 7, 10}}},
        EditCase{"ControlsOutsideTheirRangeRefused",
                 {{Add, kTypeCC, 7, 7},
                  {Add, kTypeCC, 128, 1},
                  {Add, kTypeCC, -1, 2},
                  {Add, kTypeNRPN, 127, 3},
                  {Add, kTypeNRPN, 16512, 4},
                  {Add, static_cast<Type>(3), 0, 5},
                  {Add, kTypeNone, -1, 6},
                  {Add, kTypeCC, 200, 7},
                  {Add, kTypeNRPN, 16511, 8},
                  {Add, kTypeCC, 0, 9}},
                 {{kTypeCC, 0, 9}, {kTypeCC, 7, 7}, {kTypeNRPN, 16511, 8}}}),
    [](const testing::TestParamInfo<EditCase>& info) { return std::string(info.param.name); });

// A default map has id -1 and an empty name. Lookups on an unmapped parameter answer kNullKey,
// kTypeNone, -1 and the full range 0 to 1, and setMin on a missing row adds no row.
TEST(ControlMap, LookupsOfUnmappedParametersAnswerTheDefaults) {
    ControlMap map;
    EXPECT_EQ(map.mId, -1);
    EXPECT_EQ(map.mName, "");
    EXPECT_FALSE(map.isMapped(10));
    EXPECT_EQ(map.getKey(10), ControlMap::kNullKey);
    EXPECT_EQ(map.getControlType(10), kTypeNone);
    EXPECT_EQ(map.getControlId(10), -1);
    EXPECT_FLOAT_EQ(map.getMin(kTypeCC, 7, 10), 0.0f);
    EXPECT_FLOAT_EQ(map.getMax(kTypeCC, 7, 10), 1.0f);
    map.setMin(kTypeCC, 7, 10, 0.5f); // no such row: nothing
    EXPECT_TRUE(map.getEntries().empty());

    map.addEntry(kTypeNRPN, 300, 10);
    EXPECT_TRUE(map.hasEntry(kTypeNRPN, 300, 10));
    EXPECT_FALSE(map.hasEntry(kTypeCC, 300, 10));
    EXPECT_EQ(map.getControlType(10), kTypeNRPN);
    EXPECT_EQ(map.getControlId(10), 300);
    // A param of -1 matches any row of the control, while a parameter with no row answers end().
    EXPECT_EQ(map.findEntry(kTypeNRPN, 300, -1)->second.param, 10);
    EXPECT_EQ(map.findEntry(kTypeNRPN, 300, 11), map.getEntries().end());
}

// Re-adding the same row keeps its 0.2 to 0.8 range. Moving the parameter to another control
// starts a fresh 0 to 1 range and leaves the old control with no row.
TEST(ControlMap, ReaddingKeepsTheRangeAndMovingResetsIt) {
    ControlMap map;
    map.addEntry(kTypeCC, 7, 10);
    map.setMin(kTypeCC, 7, 10, 0.2f);
    map.setMax(kTypeCC, 7, 10, 0.8f);
    map.addEntry(kTypeCC, 7, 10);
    EXPECT_FLOAT_EQ(map.getMin(kTypeCC, 7, 10), 0.2f);
    EXPECT_FLOAT_EQ(map.getMax(kTypeCC, 7, 10), 0.8f);

    map.addEntry(kTypeNRPN, 300, 10);
    EXPECT_FLOAT_EQ(map.getMin(kTypeNRPN, 300, 10), 0.0f);
    EXPECT_FLOAT_EQ(map.getMax(kTypeNRPN, 300, 10), 1.0f);
    EXPECT_EQ(map.findEntry(kTypeCC, 7, -1), map.getEntries().end());
}

// Each row scales the value through its own range: param 20 has min 1 and max 0, so 0.25 becomes 1
// + 0.25 × (0 − 1) = 0.75. Param 40 belongs to cc 8 and stays idle, and mapped param 30 never
// gains a smoothing entry.
TEST(ControlMap, ProcessControlAimsEveryRowOfTheControl) {
    ControlMap map;
    map.addEntry(kTypeCC, 7, 10);
    map.addEntry(kTypeCC, 7, 20);
    map.setMin(kTypeCC, 7, 20, 1.0f);
    map.setMax(kTypeCC, 7, 20, 0.0f);
    map.addEntry(kTypeCC, 7, 30); // mapped but without smoothing entry: not driven
    map.addEntry(kTypeCC, 8, 40);
    ControlMapSmoothingState state;
    for (int param : {10, 20, 40}) {
        state.insert(param);
    }

    map.processControl(&state, kTypeCC, 7, 0.25f);
    EXPECT_TRUE(state.find(10)->active);
    EXPECT_FLOAT_EQ(state.find(10)->target, 0.25f);
    EXPECT_FLOAT_EQ(state.find(20)->target, 0.75f);
    EXPECT_EQ(state.find(30), nullptr);
    EXPECT_FALSE(state.find(40)->active);

    map.processControl(nullptr, kTypeCC, 7, 1.0f); // no state: nothing to aim
    EXPECT_FLOAT_EQ(state.find(10)->target, 0.25f);
}

// While another holder owns gControlMapMutex, processControl returns without waiting, so the value
// is lost and the entry stays inactive. The same call after release lands.
TEST(ControlMap, ProcessControlDropsTheValueWhileTheLockIsBusy) {
    ControlMap map;
    map.addEntry(kTypeCC, 7, 10);
    ControlMapSmoothingState state;
    state.insert(10);

    {
        LockHeldElsewhere held(gControlMapMutex);
        map.processControl(&state, kTypeCC, 7, 0.5f);
    }

    EXPECT_FALSE(state.find(10)->active);
    map.processControl(&state, kTypeCC, 7, 0.5f);
    EXPECT_FLOAT_EQ(state.find(10)->target, 0.5f);
}

// The ring holds sixteen requests: of seventeen, the last (cc 16 for param 116) is dropped. Once
// drained, the ring has room again.
TEST(ControlMap, LearnRingKeepsTheFirstSixteenRequests) {
    ControlMap map;
    for (int i = 0; i < 17; ++i) {
        map.requestForAssignment(kTypeCC, i, 100 + i, 0.5f);
    }
    map.handleAssignmentRequest(nullptr);
    for (int i = 0; i < 16; ++i) {
        EXPECT_TRUE(map.hasEntry(kTypeCC, i, 100 + i)) << i;
    }
    EXPECT_FALSE(map.isMapped(116));

    // Drained: the ring takes requests again.
    map.requestForAssignment(kTypeCC, 16, 116, 0.5f);
    map.handleAssignmentRequest(nullptr);
    EXPECT_TRUE(map.hasEntry(kTypeCC, 16, 116));
}

// Requests apply in order, so 42 moves to cc 7 and then to cc 8, and cc 1 loses its row; 42 is
// appended after 43 on cc 8. Aiming at 0.6 drives every row of cc 8, so 43 moves too, while the
// new parameter 50 gets an entry resting at 0.
TEST(ControlMap, DrainAppliesRequestsInArrivalOrder) {
    ControlMap map;
    ControlMapSmoothingState state;
    map.addEntry(kTypeCC, 1, 42);
    state.insert(42);
    map.addEntry(kTypeCC, 8, 43);
    state.insert(43);

    // Parameter 42 is re-learnt twice: it ends on the second control, aimed at its position.
    map.requestForAssignment(kTypeCC, 7, 42, 0.3f);
    map.requestForAssignment(kTypeCC, 8, 42, 0.6f);
    // Parameter 50 is new: it gets a resting smoothing entry and no target yet.
    map.requestForAssignment(kTypeNRPN, 258, 50, 0.9f);
    map.handleAssignmentRequest(&state);

    EXPECT_EQ(rowsOf(map), (std::vector<Row>{{kTypeCC, 8, 43}, {kTypeCC, 8, 42}, {kTypeNRPN, 258, 50}}));
    EXPECT_TRUE(indexesInStep(map));
    EXPECT_TRUE(state.find(42)->active);
    EXPECT_FLOAT_EQ(state.find(42)->target, 0.6f);
    EXPECT_FLOAT_EQ(state.find(43)->target, 0.6f); // the control's other parameter follows it
    ASSERT_NE(state.find(50), nullptr);
    EXPECT_FALSE(state.find(50)->active);
    EXPECT_FLOAT_EQ(state.find(50)->current, 0.0f);
}

// Copy and assignment happen before the original drains and clears. Each copy still has the range,
// the id and the name, and applies its own copy of the queued request, so the queue is not shared
// with the original.
TEST(ControlMap, CopyTakesIndexesIdNameAndQueuedRequests) {
    ControlMap map(3, "Pads");
    map.addEntry(kTypeCC, 7, 10);
    map.setMax(kTypeCC, 7, 10, 0.5f);
    map.requestForAssignment(kTypeCC, 9, 11, 0.1f);

    ControlMap copy(map);
    ControlMap assigned;
    assigned = map;
    map.handleAssignmentRequest(nullptr);
    map.clear();

    for (ControlMap* other : {&copy, &assigned}) {
        EXPECT_EQ(other->mId, 3);
        EXPECT_EQ(other->mName, "Pads");
        EXPECT_FLOAT_EQ(other->getMax(kTypeCC, 7, 10), 0.5f);
        EXPECT_FALSE(other->isMapped(11));
        other->handleAssignmentRequest(nullptr);
        EXPECT_TRUE(other->hasEntry(kTypeCC, 9, 11));
        EXPECT_TRUE(indexesInStep(*other));
    }
}

} // namespace

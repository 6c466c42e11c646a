#pragma once

#include "midimap/ControlMap.h"

#include <gtest/gtest.h>

#include <set>
#include <tuple>
#include <vector>

// One row as (type, control id, parameter), for comparing a configuration with a table.
using Row = std::tuple<Type, int, int>;

// The rows of a configuration in the order of its index: by control, then insertion order.
inline std::vector<Row> rowsOf(const ControlMap& map) {
    std::vector<Row> rows;
    for (const auto& [key, entry] : map.getEntries()) {
        rows.emplace_back(key.first, key.second, entry.param);
    }
    return rows;
}

// The two indexes are in step: every row's parameter maps back to the row's control, no parameter
// has two rows, every mapped parameter has its row, and every control is valid.
inline testing::AssertionResult indexesInStep(const ControlMap& map) {
    std::set<int> seen;
    for (const auto& [key, entry] : map.getEntries()) {
        if (!ControlMap::isValidControl(key.first, key.second)) {
            return testing::AssertionFailure() << "invalid control " << key.first << "/" << key.second;
        }
        if (!seen.insert(entry.param).second) {
            return testing::AssertionFailure() << "parameter " << entry.param << " has two rows";
        }
        if (map.getKey(entry.param) != key) {
            return testing::AssertionFailure()
                   << "parameter " << entry.param << " not indexed by its control";
        }
    }
    for (const auto& [param, key] : map.getParameterKeys()) {
        const auto row = map.findEntry(key.first, key.second, param);
        if (row == map.getEntries().end() || row->second.param != param) {
            return testing::AssertionFailure() << "parameter " << param << " has no row";
        }
    }
    if (seen.size() != map.getParameterKeys().size()) {
        return testing::AssertionFailure() << "index sizes differ";
    }
    return testing::AssertionSuccess();
}

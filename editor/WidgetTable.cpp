/*
 * Resolves table rows into widgets. widgetOf computes one repetition's ids, place and formatted
 * texts. expand walks the rows and builds each joined group repetition by repetition.
 */
#include "editor/WidgetTable.h"

#include <cstdio>

namespace WidgetTable {

// A null pattern gives an empty string, and snprintf cuts any result longer than 127 characters.
std::string format(const char* pattern, int number) {
    if (!pattern) {
        return {};
    }
    char text[128];
    std::snprintf(text, sizeof text, pattern, number);
    return text;
}

Widget widgetOf(const WidgetRow& row, int r) {
    Widget w{&row, r, row.idOf(r), row.secondOf(r), row.place, {}, {}, {}, {}};
    // MenuOnly outputs keep the row's own place.
    if (row.show != Show::MenuOnly) {
        const int column = row.perColumn > 0 ? r / row.perColumn : r;
        const int line = row.perColumn > 0 ? r % row.perColumn : r;
        // xs, when given, replaces the column step for x only and needs an entry for every
        // repetition.
        w.place.x = row.xs ? row.xs[r] : row.place.x + column * row.dx;
        w.place.y = row.place.y + line * row.dy;
    }
    const int number = row.first + r;
    // With first 1 and keywordStep 2, repetition 3 has number 4 and keyword number 7.
    const int wordNumber = row.first + r * row.keywordStep;
    w.name = format(row.name, row.nameNumbers ? row.nameNumbers[r] : number);
    w.category = format(row.category, number);
    w.keyword = format(row.keyword, wordNumber);
    w.secondKeyword = format(row.secondKeyword, wordNumber);
    return w;
}

std::vector<Widget> expand(std::span<const WidgetRow> rows) {
    std::vector<Widget> widgets;
    for (std::size_t i = 0; i < rows.size();) {
        // `joined` counts this row too; a group cut off by the table's end takes the rows that
        // remain.
        const std::size_t together = static_cast<std::size_t>(rows[i].joined);
        // The whole group repeats by its first row's count; the other rows' counts are not used.
        for (int r = 0; r < rows[i].count; ++r) {
            for (std::size_t j = i; j < i + together && j < rows.size(); ++j) {
                widgets.push_back(widgetOf(rows[j], r));
            }
        }
        i += together;
    }
    return widgets;
}

} // namespace WidgetTable

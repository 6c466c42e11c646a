/*
 * Hides a cable when solo is on and it is not the selected one; otherwise show-all or its colour
 * bit decides.
 */
#include "cables/CableDisplayFilter.h"

#include "cables/Cable.h"

bool CableDisplayFilter::isFiltered(const Cable* cable) const {
    if (solo) {
        return cable != selectedCable;
    }
    if (showAll) {
        return false;
    }
    const int32_t code = cable->getFlavor();
    // Colour codes outside 1..5 have no bit, so such cables stay hidden unless show-all or solo
    // decides first.
    if (code < 1 || code > 5) {
        return true;
    }
    return (hiddenColors & (1 << (code - 1))) != 0;
}

// CableDisplayFilter: which cables the view shows: by colour, all of them, or only the selected
// one (solo). Hidden cables are neither drawn nor hit, but they are still simulated and keep
// their place in the depth order.
#pragma once

#include <cstdint>

class Cable;

class CableDisplayFilter {
public:
    /// Colour bits: colour code k (1..5) has bit 1 << (k - 1).
    static constexpr int32_t CABLE_DISPLAY_RED = 1;
    static constexpr int32_t CABLE_DISPLAY_YELLOW = 2;
    static constexpr int32_t CABLE_DISPLAY_GREEN = 4;
    static constexpr int32_t CABLE_DISPLAY_BLUE = 8;
    static constexpr int32_t CABLE_DISPLAY_WHITE = 16;

    /// Hides the colours of `bits`.
    void maskColor(int32_t bits) {
        hiddenColors |= bits;
        changed = true;
    }
    /// Shows the colours of `bits` again.
    void unmaskColor(int32_t bits) {
        hiddenColors &= ~bits;
        changed = true;
    }
    /// Shows every cable whatever its colour (solo still wins).
    void setAll(bool all) {
        showAll = all;
        changed = true;
    }
    /// Shows only the selected cable.
    void setSolo(bool isSolo) {
        solo = isSolo;
        changed = true;
    }
    /// The cable solo shows; does not count as a change of the filter.
    void setSelectedCable(Cable* cable) { selectedCable = cable; }
    Cable* getSelectedCable() const { return selectedCable; }
    bool isColorHidden(int32_t bits) const { return (hiddenColors & bits) == bits; }
    bool isShowingAll() const { return showAll; }
    bool isSolo() const { return solo; }
    bool hasChanged() const { return changed; }
    void resetChanged() { changed = false; }
    /// true: the cable is hidden.
    bool isFiltered(const Cable* cable) const;

private:
    Cable* selectedCable = nullptr;
    int32_t hiddenColors = 0;
    bool showAll = false;
    bool solo = false;
    bool changed = false;
};

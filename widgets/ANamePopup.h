// ANamePopup: a small tooltip window (100 x 20) showing one name on a sand-coloured box.
#pragma once

#include "widgets/AWindow.h"

#include <string>

class ANamePopup : public AWindow {
public:
    /// Copies `name` (null: no text).
    explicit ANamePopup(const char* name);

    using AWindow::paint;
    /// The box (filled sand, stroked black) and the name in black, small font at 12 pixels.
    void paint(CDrawContext* context, int px, int py) override;

    const std::string& getName() const { return name; }

private:
    std::string name;
};

// AHighlightCadre: a hover frame. While the pointer is over it, it draws a white outline around
// its rectangle; when the pointer leaves, its panel repaints the spot.
#pragma once

#include "widgets/AComponent.h"

class AHighlightCadre : public AComponent {
public:
    AHighlightCadre() = default;

    /// Lights the frame (and asks for a repaint) when it is not lit; answers true.
    bool mouseMoved(int mx, int my) override;
    /// Puts the frame out and asks the containing panel to repaint, since the frame alone cannot
    /// erase its outline; answers true.
    bool mouseExited() override;
    /// While lit: a white stroked rectangle (px, py, px + width - 1, py + height - 1).
    void paint(CDrawContext* context, int px, int py) override;

    bool isHighlighted() const { return highlighted; }

private:
    bool highlighted = false;
};

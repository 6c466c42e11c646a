// ACablePanel: the panel that carries the patch cables over all of its children (the editor's
// content panel derives from it).
//
// It keeps a picture of its children in an offscreen of its own size, so that moving cables are
// redrawn over it without repainting any widget: an update copies back from the picture only what
// changed children and moving cables cover, where the cables were and where they are now, draws
// the cables crossing that area within it, and answers the area, outside which nothing changed.
// Its idle runs the connection model's throttled rebuild and the simulation; a press on a cable
// selects it (the children do not see that press), Backspace or Delete unplugs the selected
// cable, the pointer moves the simulation's finger, and window moves swing the cables. When ten
// updates in a row with moving cables take more than a second, the cables lose their shaded top
// line until ten fit into one second again.
//
// The panel is drawn at the origin of the host control's picture, so content coordinates (in
// which the cables live), panel coordinates and the picture's coordinates are the same.
//
// GUI thread only.
#pragma once

#include "cables/CableDisplayInterface.h"
#include "widgets/APanel.h"

#include <cstdint>

class CableConnectionManager;
class CableSetView;
class COffscreenContext;

class ACablePanel : public APanel, public CableDisplayInterface {
public:
    /// Changed updates measured at a time, and the time they must fit into (ms).
    static constexpr int32_t kQualityUpdates = 10;
    static constexpr int64_t kQualityWindow = 1000;
    /// A window move swings the cables by a quarter of it the other way, at most this much to the
    /// right or down (a window moved left or up); the other way is not limited.
    static constexpr int32_t kMaxSwing = 4;

    /// The connection model it works with is the one `instrument` answers at each use; the
    /// third argument is not kept.
    ACablePanel(InstrumentInterface* instrument, GuiInterface* gui, CableConnectionManager* manager);
    /// Deletes the cable view (telling the connection model) and the picture.
    ~ACablePanel() override;

    /// Full paint at (px, py): the children into the picture, the picture to `context`, then
    /// every shown cable.
    void paint(CDrawContext* context, int px, int py) override;
    /// Paints `area` (context coordinates): the children within it into the picture, that part
    /// of the picture to `context`, the cables crossing it clipped to it.
    void paint(CDrawContext* context, int px, int py, const CRect& area) override;
    /// The incremental paint of the host control: `dirty` answers what was drawn.
    void update(CDrawContext* context, int px, int py, CRect& dirty) override;
    /// False while cables move, else the panel's answer.
    bool isUpToDate() override;
    /// The connection model's rebuild, the simulation, then the children.
    void idle() override;
    bool mouseMoved(int mx, int my) override;
    bool mouseDragged(int mx, int my) override;
    bool mousePressed(int mx, int my, long buttons) override;
    /// Backspace and Delete unplug the selected cable.
    bool onKeyDown(VstKeyCode& key) override;
    /// Swings the cables by the window's move; the first report only records the position.
    void currentPositionChanged(int wx, int wy) override;

    // CableDisplayInterface: the toolbar's cable options.
    void setCableFilterRed(bool show) override;
    void setCableFilterYellow(bool show) override;
    void setCableFilterGreen(bool show) override;
    void setCableFilterBlue(bool show) override;
    void setCableFilterWhite(bool show) override;
    void setCableFilterSolo(bool solo) override;
    void setCableFilterAll(bool all) override;
    void setFingerActive(bool active) override;

    /// The spring strength of the cables.
    void setCableTension(double tension);
    double getCableTension() const;

    CableSetView* getCableView() const { return cableView; }
    COffscreenContext* getOffscreen() const { return offscreen; }
    int32_t getQualityCounter() const { return qualityCounter; }

protected:
    /// The connection model the instrument bridge answers; none without one.
    CableConnectionManager* connectionManager() const;
    /// Makes the picture when there is none.
    void makeOffscreen();
    /// Shows (unmasks) or hides (masks) the colours of `bits`.
    void showColor(int32_t bits, bool show);
    /// The quality measure of one update.
    void measureQuality(int64_t now, bool cablesChanged);
    /// Copies `area` (context coordinates) of the picture to `context` and draws the cables
    /// meeting it, clipped to it: `area` then shows what a full paint shows there, and nothing
    /// outside it is touched.
    void drawOver(CDrawContext* context, int px, int py, const CRect& area);

    CableSetView* cableView;
    COffscreenContext* offscreen = nullptr;
    /// One column of the panel's height: what drawOver keeps of the column right of its area.
    COffscreenContext* edgeColumn = nullptr;
    int32_t lastWindowX = -1;
    int32_t lastWindowY = -1;
    int32_t perspectiveX = 500;
    int32_t perspectiveY = 300;
    double perspective = 0.001;
    int32_t qualityCounter = -1;
    int64_t qualityStart = 0;
};

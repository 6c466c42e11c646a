// CableDisplayInterface: the toolbar's cable display settings as the cable panel takes them:
// which colours of cables show, every cable whatever its colour, only the selected cable (solo),
// and whether the pointer's finger moves the cables. The cable panel implements it; the editor's GUI
// bridge implements it too and passes each setting on to its cable panel.
//
// GUI thread.
#pragma once

class CableDisplayInterface {
public:
    /// True shows the colour's cables, false hides them.
    virtual void setCableFilterRed(bool show) = 0;
    virtual void setCableFilterYellow(bool show) = 0;
    virtual void setCableFilterGreen(bool show) = 0;
    virtual void setCableFilterBlue(bool show) = 0;
    virtual void setCableFilterWhite(bool show) = 0;
    virtual void setCableFilterSolo(bool solo) = 0;
    virtual void setCableFilterAll(bool all) = 0;
    virtual void setFingerActive(bool active) = 0;

protected:
    ~CableDisplayInterface() = default;
};

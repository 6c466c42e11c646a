// Jacks: the sockets at which patch cables end, drawn from a connector style's filmstrip on the
// module panels.
//
// ACable is what input and output jacks share: the parameter or output id they stand for, a name
// and a category for the connection menus, the signal type, and the highlight that a cable drag
// puts on the jacks it may end at. ACableInput stands for one cable parameter of the instrument
// (its id; the value is the connected output id, negative for none) and shows whether it is
// plugged; ACableOutput stands for one engine output and carries the colour of its cables.
//
// Jacks keep no connection of their own: a press starts a cable drag or opens the jack's
// connection menu, and both end in parameter writes made by the connection model
// (CableConnectionManager). Points handed to the model are content coordinates.
//
// A jack leaves the connection model's registry when it goes, and an input jack also leaves the
// GuiInterface's (through AParameterReceptor), so neither hands anything to a jack that is gone.
//
// GUI thread, except ACableInput::setParameter, which only asks for a repaint.
#pragma once

#include "cables/Cable.h"
#include "widgets/AAssignableComponent.h"
#include "widgets/AParameterReceptor.h"

#include <cstdint>
#include <string>

class ACableConnectorStyle;
class CableConnectionManager;
class InstrumentInterface;

class ACable : public AAssignableComponent {
public:
    /// Signal types, one bit per jack. Only audio jacks carry drawn cables and can be dragged.
    static constexpr int32_t CABLE_TYPE_AUDIO = 1;
    static constexpr int32_t CABLE_TYPE_TRIGGER = 2;
    static constexpr int32_t CABLE_TYPE_SYNC = 4;
    /// Outline drawn around a jack that a cable drag offers as a target.
    static constexpr CColor kHighlightColor{224, 192, 0, 255};

    /// A jack of `style`'s size. The connection model is the one `instrument` answers now.
    ACable(ACableConnectorStyle* style, InstrumentInterface* instrument, int32_t id, const char* name,
           int32_t signalType, bool assignable);
    ~ACable() override;

    /// Shows or hides the drag-target outline.
    virtual void setHighLight(bool value);
    /// A press on an enabled jack is a cable operation (see pressCable); a disabled one answers
    /// false.
    bool mousePressed(int mx, int my, long buttons) override;
    /// The connection model's drag and drop, with the pointer in content coordinates.
    bool mouseDragged(int mx, int my) override;
    bool mouseReleased(int mx, int my) override;
    /// The category under which the connection menus list the jack (set by registration).
    void setCatName(const std::string& category) { categoryName = category; }
    const std::string& getCatName() const { return categoryName; }
    const std::string& getName() const { return name; }
    int32_t getId() const { return id; }
    int32_t getSignalType() const { return signalType; }
    bool isHighlighted() const { return highlighted; }
    ACableConnectorStyle* getStyle() const { return style; }
    InstrumentInterface* getInstrumentInterface() const { return instrument; }
    CableConnectionManager* getConnectionManager() const { return connectionManager; }
    /// The jack's centre in content coordinates (halves by integer division).
    int getCentreX();
    int getCentreY();

protected:
    /// A press that is a cable operation: a drag for an audio jack pressed without the right
    /// button or shift, the connection menu otherwise.
    void pressCable(int mx, int my, long buttons);
    /// The connection model's drag start at the content point, and its menu, for this jack
    /// (only called with a connection model).
    virtual void startCable(int cx, int cy) = 0;
    virtual void openConnectionMenu() = 0;
    /// The content point of a local point.
    int contentX(int mx) { return getAbsolutePosX(false) + mx; }
    int contentY(int my) { return getAbsolutePosY(false) + my; }
    /// The container's background under the jack at (px, py), then frame `frame` of the style,
    /// then the highlight outline, `outlineGrow` pixels wider and taller than width - 1 x
    /// height - 1.
    void paintJack(CDrawContext* context, int px, int py, int frame, int outlineGrow);

    InstrumentInterface* instrument;
    CableConnectionManager* connectionManager;
    ACableConnectorStyle* style;
    int32_t id;
    std::string name;
    std::string categoryName;
    int32_t signalType;
    bool highlighted = false;

    /// The model whose registry holds this jack; none when it holds it nowhere. Each jack class
    /// leaves it in its own destructor, while the model can still tell what the jack is.
    CableConnectionManager* registry = nullptr;

private:
    friend class CableConnectionManager;
};

class ACableInput : public ACable, public AParameterReceptor, public CableKey {
public:
    /// An input jack for cable parameter `id`, registered with the GuiInterface under it.
    ACableInput(ACableConnectorStyle* style, InstrumentInterface* instrument, int32_t id, const char* name,
                int32_t signalType);
    /// Leaves the connection model's registry (the GuiInterface's is left by the receptor).
    ~ACableInput() override;

    /// A value of the connection parameter: asks for a repaint (painting reads it again).
    void setParameter(int id, float value) override;
    /// Nothing.
    void setHighlight(float value) override;
    /// Unplugs the input: its parameter becomes -1.0, as one edit gesture.
    void disconnect() override;
    /// The connected output id, negative when none.
    int32_t getConnection();

    void paint(CDrawContext* context, int px, int py) override;
    /// A disabled input jack answers false.
    bool mouseDragged(int mx, int my) override;

protected:
    void startCable(int cx, int cy) override;
    void openConnectionMenu() override;
};

class ACableOutput : public ACable, private AParameterReceptor {
public:
    /// Cable colour codes.
    static constexpr int32_t kFlavorRed = 1;
    static constexpr int32_t kFlavorYellow = 2;
    static constexpr int32_t kFlavorGreen = 3;
    static constexpr int32_t kFlavorBlue = 4;
    static constexpr int32_t kFlavorWhite = 5;

    /// An output jack for engine output `outputId`, white.
    ACableOutput(ACableConnectorStyle* style, InstrumentInterface* instrument, int32_t outputId,
                 const char* name, int32_t signalType);
    /// Leaves the connection model's registry.
    ~ACableOutput() override;

    /// The colour code (1..5) of the cables leaving the jack.
    void setFlavor(int32_t code) { flavor = code; }
    int32_t getFlavor() const { return flavor; }

    void paint(CDrawContext* context, int px, int py) override;

protected:
    void startCable(int cx, int cy) override;
    void openConnectionMenu() override;

private:
    void setParameter(int id, float value) override;
    void setHighlight(float value) override;

    int32_t flavor = kFlavorWhite;
};

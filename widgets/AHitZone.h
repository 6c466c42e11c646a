// AHitZone: an invisible click zone that tells its listener which zone was clicked.
#pragma once

#include "widgets/AComponent.h"

class AHitZoneListener {
public:
    virtual ~AHitZoneListener() = default;
    /// The zone `zoneId` was pressed.
    virtual void ClicInZone(int zoneId) = 0;
};

class AHitZone : public AComponent {
public:
    /// `listener` may be null; place the zone with setBounds.
    AHitZone(int zoneId, AHitZoneListener* listener);

    /// Draws nothing.
    void paint(CDrawContext* context, int px, int py) override;
    /// Tells the listener (when there is one); answers true.
    bool mousePressed(int mx, int my, long buttons) override;

    int getZoneId() const { return zoneId; }

private:
    int zoneId;
    AHitZoneListener* listener;
};

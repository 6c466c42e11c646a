/*
 * A press reports the zone id to the listener, if any, and is always consumed.
 */
#include "widgets/AHitZone.h"

AHitZone::AHitZone(int zoneId, AHitZoneListener* listener) : zoneId(zoneId), listener(listener) {}

void AHitZone::paint(CDrawContext*, int, int) {}

bool AHitZone::mousePressed(int, int, long) {
    if (listener) {
        listener->ClicInZone(zoneId);
    }
    return true;
}

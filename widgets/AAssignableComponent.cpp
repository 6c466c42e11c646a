/*
 * Implements the learn click: an assignable widget opens the learn window and starts learning its
 * id only while the instrument is already learning.
 */
#include "widgets/AAssignableComponent.h"

#include "widgets/InstrumentInterface.h"

bool AAssignableComponent::learnClickFor(InstrumentInterface* instrument, int id) {
    if (!assignable || !instrument->isLearningControl()) {
        return false;
    }
    instrument->openLearnWindow(this, id);
    instrument->startLearningControl(id);
    return true;
}

/*
 * Implements the non-owning child list. Adding and removing keep each child's container pointer in
 * step and set changed. Destruction detaches the children that still point here.
 */
#include "widgets/AContainer.h"

#include "widgets/AComponent.h"

#include <algorithm>

AContainer::~AContainer() {
    for (AComponent* child : components) {
        // Only children still pointing here are detached; a child added to another container since
        // then keeps its new one.
        if (child && child->getContainer() == this) {
            child->setContainer(nullptr);
        }
    }
}

void AContainer::addComponent(AComponent* child) {
    if (!child) {
        return;
    }
    child->setContainer(this);
    components.push_back(child);
    child->repaint();
    changed = true;
}

void AContainer::removeComponent(AComponent* child) {
    if (child) {
        child->setContainer(nullptr);
    }
    std::erase(components, child);
    changed = true;
}

bool AContainer::containsComponent(const AComponent* child) const {
    return std::find(components.begin(), components.end(), child) != components.end();
}

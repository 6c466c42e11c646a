// AContainer: an ordered list of child components (the first is painted first, bottom-most)
// and a changed flag set by every addition and removal. A container does not own its children:
// removing a child, or destroying the container, leaves the child alive (its container then is
// none). A child that is destroyed while in a container leaves it first.
#pragma once

#include <vector>

class AComponent;

class AContainer {
public:
    AContainer() = default;
    /// Leaves every child alive, in no container.
    virtual ~AContainer();

    AContainer(const AContainer&) = delete;
    AContainer& operator=(const AContainer&) = delete;

    /// Sets the child's container to this one, appends it, asks it to repaint, sets changed.
    virtual void addComponent(AComponent* child);
    /// Sets the child's container to none, removes every occurrence of it, sets changed.
    virtual void removeComponent(AComponent* child);
    /// Asks the child to repaint.
    virtual void repaintComponent(AComponent* child) = 0;

    bool containsComponent(const AComponent* child) const;
    const std::vector<AComponent*>& getComponents() const { return components; }
    bool isChanged() const { return changed; }
    void setChanged(bool value) { changed = value; }

protected:
    std::vector<AComponent*> components;
    bool changed = false;
};

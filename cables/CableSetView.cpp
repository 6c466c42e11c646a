#include "cables/CableSetView.h"

#include <algorithm>

CableSetView::CableSetView()
    : physics(std::make_unique<Physics>()), filter(std::make_unique<CableDisplayFilter>()) {
    cables.reserve(kMaxCables);
}

CableSetView::~CableSetView() = default;

Cable* CableSetView::addCable(int x1, int y1, int x2, int y2, CableKey* key) {
    for (const auto& cable : cables) {
        if (cable->isUsed(x1, y1, x2, y2, key)) {
            return cable.get();
        }
    }
    if (getCableCount() >= kMaxCables) {
        return nullptr;
    }
    cables.push_back(std::make_unique<Cable>(x1, y1, x2, y2, physics.get(), key));
    return cables.back().get();
}

void CableSetView::startCableCheck() {
    for (const auto& cable : cables) {
        cable->unused();
    }
}

void CableSetView::endCableCheck() {
    const auto removed =
        std::remove_if(cables.begin(), cables.end(), [this](const std::unique_ptr<Cable>& cable) {
            if (!cable->isUnused()) {
                return false;
            }
            // The filter must not go on naming a cable that no longer exists.
            if (filter->getSelectedCable() == cable.get()) {
                filter->setSelectedCable(nullptr);
            }
            return true;
        });
    if (removed == cables.end()) {
        return;
    }
    cables.erase(removed, cables.end());
    changed = true;
}

void CableSetView::idle(int64_t now) {
    if (now > lastSort + kSortInterval) {
        sortStep();
        lastSort = now;
    }
    for (const auto& cable : cables) {
        cable->idle(static_cast<int32_t>(now));
    }
}

void CableSetView::sortStep() {
    const int32_t count = getCableCount();
    if (count == 0) {
        return;
    }
    if (++sortCursor >= count) {
        sortCursor = 0;
    }
    // Two cables that trade places are drawn in the other order where they cross: both are drawn
    // again, even when neither moves.
    const auto swapIfInFront = [this](int32_t first) {
        std::unique_ptr<Cable>& back = cables[static_cast<std::size_t>(first)];
        std::unique_ptr<Cable>& front = cables[static_cast<std::size_t>(first) + 1];
        if (!back->isInFrontOf(*front)) {
            return;
        }
        for (const Cable* cable : {back.get(), front.get()}) {
            if (cable->getStyle().hasDrawn()) {
                reordered.unite(cable->getRange());
            }
        }
        std::swap(back, front);
    };
    if (sortCursor > 0) {
        swapIfInFront(sortCursor - 1);
    }
    if (sortCursor + 1 < count) {
        swapIfInFront(sortCursor);
    }
}

void CableSetView::draw(CDrawContext* context, int px, int py, double pers, const CRect& rect) {
    changed = false;
    reordered = kEmptyRect;
    filter->resetChanged();
    physics->setPersX(px);
    physics->setPersY(py);
    physics->setPers(pers);
    for (const auto& cable : cables) {
        if (!filter->isFiltered(cable.get())) {
            cable->draw(context, rect);
        }
    }
}

bool CableSetView::hasChanged() const {
    if (changed || filter->hasChanged() || !reordered.isEmpty()) {
        return true;
    }
    return std::any_of(cables.begin(), cables.end(), [](const std::unique_ptr<Cable>& cable) {
        return cable->getStyle().hasChanged(cable->getNodes());
    });
}

void CableSetView::getChangeRange(CRect& range) const {
    if (changed || filter->hasChanged()) {
        range = kWholeRange;
        return;
    }
    // The cables the depth sort reordered, and for every cable that moved: where it was drawn
    // last, which the picture must cover again, and where it is drawn now. A cable that never drew
    // left nothing behind; a hidden one is not drawn. A range partly outside the panel (a cable
    // swung past its left or top edge) counts whole, and the caller limits it to the panel.
    range = reordered;
    for (const auto& cable : cables) {
        const CableStyle& style = cable->getStyle();
        if (!style.hasChanged(cable->getNodes())) {
            continue;
        }
        if (style.hasDrawn()) {
            range.unite(style.getRange());
        }
        if (!filter->isFiltered(cable.get())) {
            range.unite(style.getRange(cable->getNodes()));
        }
    }
}

Cable* CableSetView::getCableAt(int x, int y) const {
    for (auto it = cables.rbegin(); it != cables.rend(); ++it) {
        if (!filter->isFiltered(it->get()) && (*it)->mouseOver(x, y)) {
            return it->get();
        }
    }
    return nullptr;
}

void CableSetView::setSelectedCable(Cable* cable) {
    filter->setSelectedCable(cable);
    for (const auto& c : cables) {
        c->setSelected(false);
    }
    if (cable) {
        cable->setSelected(true);
    }
    changed = true;
}

void CableSetView::deleteSelectedCable() {
    // The keys are gathered first: unplugging reaches the instrument, which must not find the
    // set half walked.
    std::vector<CableKey*> keys;
    for (const auto& cable : cables) {
        if (cable->isSelected() && cable->getKey()) {
            keys.push_back(cable->getKey());
        }
    }
    for (CableKey* key : keys) {
        key->disconnect();
    }
}

void CableSetView::forgetKey(const CableKey* key) {
    for (const auto& cable : cables) {
        if (cable->getKey() == key) {
            cable->setKey(nullptr);
        }
    }
}

void CableSetView::moveCables(int dx, int dy) {
    for (const auto& cable : cables) {
        cable->move(dx, dy);
    }
}

void CableSetView::setFingerPosition(double x, double y) {
    physics->setFingerX(x);
    physics->setFingerY(y);
}

void CableSetView::setFingerActive(bool active) {
    physics->setFingerActive(active);
}

void CableSetView::setCableTension(double tension) {
    physics->setSpringStrength(tension);
}

double CableSetView::getCableTension() const {
    return physics->springStrength;
}

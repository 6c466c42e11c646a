// Small helpers for the kit controls of the toolbar.
#pragma once

#include "platform/vstgui/CView.h"

#include <cstring>

/// Gives `view` the tooltip `text` (the kit's tooltip attribute, NUL included); nothing for null.
inline void setTooltip(CView* view, const char* text) {
    if (view && text) {
        view->setAttribute(kCViewTooltipAttribute, static_cast<long>(std::strlen(text) + 1), text);
    }
}

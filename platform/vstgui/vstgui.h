// The GUI kit in one include: geometry, drawing, bitmaps, views, the frame, the stock controls,
// option menus, tooltips, the GUI seam and JUCE's runtime.
#pragma once

#include "platform/vstgui/AEffGUIEditor.h"
#include "platform/vstgui/BundleResources.h"
#include "platform/vstgui/CBitmap.h"
#include "platform/vstgui/CControls.h"
#include "platform/vstgui/CDrawContext.h"
#include "platform/vstgui/CFrame.h"
#include "platform/vstgui/COptionMenu.h"
#include "platform/vstgui/CTooltipSupport.h"
#include "platform/vstgui/CView.h"
#include "platform/vstgui/GuiRuntime.h"
#include "platform/vstgui/GuiSeam.h"
#include "platform/vstgui/KitTypes.h"

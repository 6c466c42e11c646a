// The GUI kit in one include: geometry, drawing, bitmaps, views, the frame, the stock controls,
// option menus, tooltips, the GUI seam, JUCE's runtime and the VST editor base.
//
// How the pieces fit:
// - An editor derives from AEffGUIEditor. In open(systemWindow) it makes its CFrame with that
//   window (CFrame(rect, systemWindow, this)) and adds its views; in close() it deletes the
//   frame. The host's idle reaches AEffGUIEditor::idle, which runs JUCE's pending messages and
//   repaints the views marked dirty (CFrame::idle).
// - Views are reference counted (CBaseObject): a container takes its maker's reference;
//   removeView(view, true) releases it. Bitmaps, menus and sub-menus are counted the same way.
// - Drawing: a view draws into a CDrawContext in its container's coordinates. Offscreen drawing:
//   COffscreenContext(frame, width, height, background), then copyFrom(dest, rect, offset).
// - Input: the frame's mouse calls (onMouseDown/Moved/Up, onWheel) take frame coordinates and
//   CButton bits; tests call them directly on a frame made without a window.
// - Menus, text fields and dialogs go through kit::guiSeam(): JUCE in a host, nothing (log and
//   default answer) without a display, a kit::ScriptedSeam in tests (kit::ScopedGuiSeam).
// - Bitmaps by id come from kit::getResourcesFolder(); tests point it elsewhere with
//   kit::setResourcesFolder.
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

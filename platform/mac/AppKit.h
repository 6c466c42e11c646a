// The AppKit and Objective-C runtime pieces an Audio Unit's Cocoa view is made of, on Linux:
// objects with a reference count (NSObject), views (NSView) whose window is an X11 window, and
// class records that a process-wide runtime lists by name, so that a host can make an object of
// a class it knows only by its name.
//
// Our layer has no autorelease pool: whoever receives a new object owns it and releases it.
// Deallocation is the object's destructor. Types are told apart through the class records'
// protocol flags (not C++ run-time type information, which does not cross libraries built with
// hidden symbols).
#pragma once

#include "platform/mac/CoreFoundation.h"

#include <cstdint>
#include <string>

namespace mac {

struct NSSize {
    double width = 0.0;
    double height = 0.0;
};

struct NSRect {
    double x = 0.0;
    double y = 0.0;
    double width = 0.0;
    double height = 0.0;
};

/// Deallocation (the last release) is the object's destructor.
class NSObject : public RefCounted {
public:
    virtual std::string description() const { return "NSObject"; }
};

/// A view: a rectangle of a window. On Linux its own X11 window, which the host puts into its
/// window (XReparentWindow) and then reports with moveToWindow.
class NSView : public NSObject {
public:
    const NSRect& frame() const { return frameRect; }
    /// The view's X11 window id, 0 while it has none.
    virtual unsigned long nativeWindow() const = 0;
    /// The X11 window the host put the view into, 0 while it is in none.
    unsigned long window() const { return hostWindow; }
    /// The host put the view into `window` (0: took it out).
    void moveToWindow(unsigned long window) {
        hostWindow = window;
        viewDidMoveToWindow();
    }
    virtual void viewDidMoveToWindow() {}
    /// Whether a press on the view may drag its window.
    virtual bool mouseDownCanMoveWindow() const { return true; }

protected:
    NSRect frameRect;

private:
    unsigned long hostWindow = 0;
};

/// Protocols a class conforms to (ObjcClass::protocols).
enum ObjcProtocol : std::uint32_t {
    kProtocolAUCocoaUIBase = 1u << 0, ///< the Audio Unit Cocoa view factory (platform/au)
};

/// A class as the runtime lists it.
struct ObjcClass {
    const char* name;
    const ObjcClass* superclass; ///< null for a root class
    std::uint32_t protocols;     ///< ObjcProtocol flags
    NSObject* (*allocInit)();    ///< a new instance (alloc, then init), owned by the caller
};

/// True when `cls` or one of its superclasses conforms to `protocol`.
inline bool conformsTo(const ObjcClass* cls, ObjcProtocol protocol) {
    for (; cls != nullptr; cls = cls->superclass) {
        if ((cls->protocols & protocol) != 0) {
            return true;
        }
    }
    return false;
}

} // namespace mac

// Reference counting of the kit's shared objects (views, bitmaps, menus).
//
// An object starts with one reference, held by whoever made it. remember() adds one, forget()
// drops one and deletes the object when none is left. A container that is given a view takes over
// its maker's reference: removing the view with release (removeView(view, true)) forgets it.
#pragma once

#include <atomic>

class CBaseObject {
public:
    CBaseObject() { ++liveCount; }
    virtual ~CBaseObject() { --liveCount; }

    CBaseObject(const CBaseObject&) = delete;
    CBaseObject& operator=(const CBaseObject&) = delete;

    void remember() { ++nbReference; }
    /// Drops one reference; deletes the object when it was the last.
    void forget() {
        if (--nbReference == 0) {
            delete this;
        }
    }
    long getNbReference() const { return nbReference; }

    /// Number of kit objects alive in the process (tests look for leaks with it).
    static long getLiveCount() { return liveCount.load(); }

private:
    long nbReference = 1;
    static inline std::atomic<long> liveCount{0};
};

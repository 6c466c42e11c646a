#pragma once

#include <juce_core/juce_core.h>

#include <mutex>
#include <utility>

// One process-wide object of type T, shared by counted references and destroyed with the last one.
// getInstance creates it on first use; a later getInstance after the last release creates a new one.
//
// Both taking a reference from the singleton pointer and releasing one take _singletonLock, so the
// last release (which clears the pointer and destroys the object, T's destructor included) can never
// overlap a new reference taken on another thread: that thread waits, then finds no object and
// creates a fresh one. Copying a reference needs no lock, since the count cannot reach zero while
// the copied reference lives.
template <typename T> class RefCountedSingleton : private juce::ReferenceCountedObject, public T {
public:
    // A counted reference; null when getInstance was called while the object was being constructed.
    class Reference {
    public:
        Reference() = default;
        Reference(const Reference& other) : mObject(other.mObject) {
            if (mObject != nullptr) {
                mObject->incReferenceCount();
            }
        }
        Reference(Reference&& other) noexcept : mObject(std::exchange(other.mObject, nullptr)) {}
        Reference& operator=(Reference other) noexcept {
            std::swap(mObject, other.mObject);
            return *this;
        }
        ~Reference() { reset(); }

        // Drops this reference; the last one destroys the object.
        void reset() {
            if (auto* object = std::exchange(mObject, nullptr)) {
                RefCountedSingleton::release(object);
            }
        }

        T* get() const { return mObject; }
        T* operator->() const { return mObject; }
        T& operator*() const { return *mObject; }
        explicit operator bool() const { return mObject != nullptr; }

    private:
        friend class RefCountedSingleton;
        explicit Reference(RefCountedSingleton* object) : mObject(object) {
            if (mObject != nullptr) {
                mObject->incReferenceCount();
            }
        }

        RefCountedSingleton* mObject = nullptr;
    };

    static Reference getInstance() {
        std::lock_guard lock(_singletonLock);
        static bool alreadyInside = false;
        if (_singletonInstance == nullptr && !alreadyInside) {
            // T's constructor may ask for the instance itself: it then gets a null reference.
            alreadyInside = true;
            struct Leave {
                ~Leave() { alreadyInside = false; }
            } leave;
            _singletonInstance = new RefCountedSingleton();
        }
        return Reference(_singletonInstance);
    }

    // Whether the object exists now (for tests and diagnostics).
    static bool exists() {
        std::lock_guard lock(_singletonLock);
        return _singletonInstance != nullptr;
    }

private:
    RefCountedSingleton() = default;
    ~RefCountedSingleton() override {
        std::lock_guard lock(_singletonLock);
        if (_singletonInstance == this) {
            _singletonInstance = nullptr;
        }
    }

    static void release(RefCountedSingleton* object) {
        std::lock_guard lock(_singletonLock);
        if (object->decReferenceCountWithoutDeleting()) {
            if (_singletonInstance == object) {
                _singletonInstance = nullptr;
            }
            delete object;
        }
    }

    inline static std::recursive_mutex _singletonLock;
    inline static RefCountedSingleton* _singletonInstance = nullptr;
};

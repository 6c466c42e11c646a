// The few CoreFoundation objects that cross between an Audio Unit and its host: texts, file URLs,
// numbers, data and dictionaries of them (the unit's saved state, its view's location and class).
//
// Both sides compile this header, so an object made by one library is read and released by the
// other. Objects are reference counted: a maker or a "copy"/"create" answer hands over one
// reference, which its receiver gives back with CFRelease. Types are told apart by a kind field
// (not by C++ run-time type information, which does not cross libraries built with hidden
// symbols).
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace mac {

enum class CFKind : std::uint8_t { string, url, number, data, dictionary, array };

/// An object with a reference count: made with one reference; the last release deletes it.
class RefCounted {
public:
    RefCounted() = default;
    virtual ~RefCounted() = default;
    RefCounted(const RefCounted&) = delete;
    RefCounted& operator=(const RefCounted&) = delete;

    void retain() { count.fetch_add(1, std::memory_order_relaxed); }
    /// Drops one reference; the last deletes the object.
    void release() {
        if (count.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            delete this;
        }
    }
    int retainCount() const { return count.load(std::memory_order_relaxed); }

private:
    std::atomic<int> count{1};
};

class CFObject : public RefCounted {
public:
    explicit CFObject(CFKind kind) : kind(kind) {}
    const CFKind kind;
};

class CFString : public CFObject {
public:
    explicit CFString(std::string text) : CFObject(CFKind::string), text(std::move(text)) {}
    const std::string text;
};

/// A file URL: the absolute path it points at.
class CFURL : public CFObject {
public:
    explicit CFURL(std::string path) : CFObject(CFKind::url), path(std::move(path)) {}
    const std::string path;
};

class CFNumber : public CFObject {
public:
    explicit CFNumber(std::int64_t value) : CFObject(CFKind::number), value(value) {}
    const std::int64_t value;
};

class CFData : public CFObject {
public:
    explicit CFData(std::vector<std::uint8_t> bytes) : CFObject(CFKind::data), bytes(std::move(bytes)) {}
    const std::vector<std::uint8_t> bytes;
};

class CFArray : public CFObject {
public:
    CFArray() : CFObject(CFKind::array) {}
    ~CFArray() override {
        for (CFObject* value : values) {
            value->release();
        }
    }
    std::vector<CFObject*> values; ///< one reference held on each
};

/// Texts as keys; the dictionary holds one reference on each value.
class CFDictionary : public CFObject {
public:
    CFDictionary() : CFObject(CFKind::dictionary) {}
    ~CFDictionary() override {
        for (auto& entry : entries) {
            entry.second->release();
        }
    }
    /// The value under `key`, or null; no reference is handed over.
    CFObject* get(const std::string& key) const {
        const auto it = entries.find(key);
        return it == entries.end() ? nullptr : it->second;
    }
    /// Stores `value` under `key`, taking over the caller's reference and releasing a value it
    /// replaces.
    void setOwned(const std::string& key, CFObject* value) {
        auto [it, added] = entries.emplace(key, value);
        if (!added) {
            it->second->release();
            it->second = value;
        }
    }
    std::size_t size() const { return entries.size(); }

private:
    std::map<std::string, CFObject*> entries;
};

inline void CFRetain(CFObject* object) {
    if (object != nullptr) {
        object->retain();
    }
}

inline void CFRelease(CFObject* object) {
    if (object != nullptr) {
        object->release();
    }
}

/// Holds one reference and gives it back when it goes.
template <typename T> class CFRef {
public:
    CFRef() = default;
    /// Takes over the reference `object` carries.
    explicit CFRef(T* object) : object(object) {}
    ~CFRef() { CFRelease(object); }
    CFRef(CFRef&& other) noexcept : object(std::exchange(other.object, nullptr)) {}
    CFRef& operator=(CFRef&& other) noexcept {
        if (this != &other) {
            CFRelease(object);
            object = std::exchange(other.object, nullptr);
        }
        return *this;
    }
    CFRef(const CFRef&) = delete;
    CFRef& operator=(const CFRef&) = delete;

    T* get() const { return object; }
    T* operator->() const { return object; }
    explicit operator bool() const { return object != nullptr; }
    /// Hands the reference over to the caller.
    T* release() { return std::exchange(object, nullptr); }

private:
    T* object = nullptr;
};

/// The dictionary, data, ... that `object` is, or null when it is of another kind.
template <typename T> T* cfCast(CFObject* object, CFKind kind) {
    return object != nullptr && object->kind == kind ? static_cast<T*>(object) : nullptr;
}

} // namespace mac

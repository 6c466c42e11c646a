/*
 * Keeps one process-wide map from resource id to bitmap and a count of registered users, both
 * behind a single mutex. getBitmap fills the map on demand. The bitmaps are forgotten and the map
 * emptied when the count falls back to zero, or on forgetAll. Every public call takes the same
 * lock, so none sees a half-emptied map.
 */
#include "widgets/BitmapManager.h"

#include "platform/vstgui/CBitmap.h"

#include <map>
#include <mutex>

namespace {

struct Cache {
    std::mutex lock;
    std::map<int, CBitmap*> bitmaps;
    int registerCount = 0;
};

Cache& cache() {
    // A function-local static is built on first use, so the cache exists before any caller's first
    // lock.
    static Cache instance;
    return instance;
}

void releaseAll(Cache& c) {
    for (auto& entry : c.bitmaps) {
        entry.second->forget();
    }
    c.bitmaps.clear();
}

} // namespace

void BitmapManager::regist() {
    Cache& c = cache();
    std::lock_guard<std::mutex> guard(c.lock);
    ++c.registerCount;
}

void BitmapManager::unregist() {
    Cache& c = cache();
    std::lock_guard<std::mutex> guard(c.lock);
    // An unbalanced extra call leaves the count at 0 rather than below it.
    if (c.registerCount > 0 && --c.registerCount == 0) {
        releaseAll(c);
    }
}

void BitmapManager::forgetAll() {
    Cache& c = cache();
    std::lock_guard<std::mutex> guard(c.lock);
    releaseAll(c);
}

CBitmap* BitmapManager::getBitmap(int id) {
    Cache& c = cache();
    std::lock_guard<std::mutex> guard(c.lock);
    auto found = c.bitmaps.find(id);
    if (found != c.bitmaps.end()) {
        return found->second;
    }
    CBitmap* bitmap = new CBitmap(id);
    c.bitmaps.emplace(id, bitmap);
    return bitmap;
}

int BitmapManager::getRegisterCount() {
    Cache& c = cache();
    std::lock_guard<std::mutex> guard(c.lock);
    return c.registerCount;
}

int BitmapManager::getCachedCount() {
    Cache& c = cache();
    std::lock_guard<std::mutex> guard(c.lock);
    return static_cast<int>(c.bitmaps.size());
}

// BitmapManager: the process-wide cache of the bundle's bitmaps by integer id. Each id is read
// from the bundle's Resources ("bmp%05d", see CBitmap) once and shared by every widget and style
// of every editor of the process; the bitmaps stay while at least one editor is registered and
// are all released when the last one leaves. A new editor after that loads them again.
//
// Editors register from the plug-in's constructor and destructor, which hosts call on any thread
// and for two instances at once; the count, the cache and the release are therefore guarded by
// one lock. getBitmap is called while widgets are built, never while drawing.
#pragma once

class CBitmap;

class BitmapManager {
public:
    BitmapManager() = delete;

    /// One more editor uses the cache.
    static void regist();
    /// One editor less; the last one releases every bitmap (forgetAll).
    static void unregist();
    /// Releases every cached bitmap (the kit's forget) and empties the cache.
    static void forgetAll();
    /// The cached bitmap of `id`, made from the resource on the first request. A resource that
    /// cannot be read gives a bitmap with no image, which draws nothing. Never null; callers do
    /// not release it.
    static CBitmap* getBitmap(int id);

    /// Number of editors registered.
    static int getRegisterCount();
    /// Number of bitmaps in the cache.
    static int getCachedCount();
};

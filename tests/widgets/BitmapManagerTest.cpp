// The process-wide bitmap cache: one load per id while an editor is open, release with the last
// editor, an empty bitmap for a missing image, and a cache that a new editor fills again.

#include "widgets/BitmapManager.h"
#include "BitmapTestSupport.h"
#include "platform/vstgui/CBitmap.h"
#include "platform/vstgui/CDrawContext.h"

#include <gtest/gtest.h>

using kittest::pixel;

namespace {

class BitmapManagerTest : public bitmaptest::ResourcesFixture {};

TEST_F(BitmapManagerTest, EachIdIsLoadedOnceAndSharedUntilTheLastEditorGoes) {
    writeResource(42, 8, 24, MakeCColor(200, 10, 10));
    const long liveBefore = CBaseObject::getLiveCount();

    BitmapManager::regist(); // first editor
    BitmapManager::regist(); // second editor
    CBitmap* first = BitmapManager::getBitmap(42);
    CBitmap* again = BitmapManager::getBitmap(42);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, again);
    EXPECT_EQ(CBaseObject::getLiveCount(), liveBefore + 1) << "one object for one id";
    EXPECT_TRUE(first->isLoaded());
    EXPECT_EQ(first->getWidth(), 8);
    EXPECT_EQ(first->getHeight(), 24);

    BitmapManager::unregist(); // one editor closes: everything stays
    EXPECT_EQ(BitmapManager::getCachedCount(), 1);
    EXPECT_EQ(BitmapManager::getBitmap(42), first);
    BitmapManager::unregist(); // the last one: all released
    EXPECT_EQ(BitmapManager::getRegisterCount(), 0);
    EXPECT_EQ(BitmapManager::getCachedCount(), 0);
    EXPECT_EQ(CBaseObject::getLiveCount(), liveBefore);

    // A new editor loads again, from the file as it is now.
    writeResource(42, 8, 12, MakeCColor(10, 10, 200));
    BitmapManager::regist();
    CBitmap* reloaded = BitmapManager::getBitmap(42);
    EXPECT_EQ(reloaded->getHeight(), 12);
    BitmapManager::unregist();
    EXPECT_EQ(CBaseObject::getLiveCount(), liveBefore);

    BitmapManager::unregist(); // an extra call leaves the count at 0
    EXPECT_EQ(BitmapManager::getRegisterCount(), 0);
}

TEST_F(BitmapManagerTest, AMissingImageGivesAnEmptyBitmapThatDrawsNothing) {
    BitmapManager::regist();
    CBitmap* missing = BitmapManager::getBitmap(77);
    ASSERT_NE(missing, nullptr);
    EXPECT_FALSE(missing->isLoaded());
    EXPECT_EQ(BitmapManager::getBitmap(77), missing) << "cached all the same";

    COffscreenContext context(nullptr, 20, 20, kWhiteCColor);
    missing->draw(&context, CRect(0, 0, 20, 20));
    missing->drawTransparent(&context, CRect(0, 0, 20, 20), CPoint(0, 40));
    missing->drawAlphaBlend(&context, CRect(0, 0, 20, 20));
    for (int y = 0; y < 20; y += 3) {
        for (int x = 0; x < 20; x += 3) {
            EXPECT_EQ(pixel(context, x, y), kWhiteCColor);
        }
    }
    BitmapManager::unregist();
}

} // namespace

/*
 * Checks how the texture cache shares, keeps and drops pictures, working on real PNG files in a
 * scratch folder. The fixture points the asset root at that folder, empties the cache and writes a
 * small red and a small green picture before each test. Tests load by plain file name and compare
 * pointers, reference counts and captured log lines. The cache and the autorelease pool outlive a
 * single test, so both ends of the fixture purge, and tests drain the pool before relying on who
 * still holds a texture.
 */
#include "engine/TextureCache.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "PixelTestSupport.h"
#include "engine/FileSystem.h"
#include "engine/Ref.h"
#include "engine/Texture2D.h"

namespace engine {
namespace {

using testing::LogCapture;
using testing::ScratchDir;

class TextureCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_oldRoot = FileSystem::assetRoot();
        FileSystem::setAssetRoot(m_dir.path());
        // Textures cached by an earlier test would otherwise answer for "a.png" with pixels from
        // another folder.
        TextureCache::purge();
        write("a.png", testing::kRed, 4, 2);
        write("b.png", testing::kGreen, 8, 8);
    }
    void TearDown() override {
        TextureCache::purge();
        // Purging drops the cache's references; draining then drops those still waiting in the
        // pool, so no texture leaks into the next test.
        AutoreleasePool::drain();
        FileSystem::setAssetRoot(m_oldRoot);
    }
    void write(const std::string& name, Color4B c, int w, int h) {
        // The cast widens w before the multiplication, so the pixel count is computed in size_t. A
        // failed assertion leaves just this helper, not the test that called it.
        ASSERT_TRUE(Image(w, h, std::vector<std::uint32_t>(std::size_t(w) * h, packPremultiplied(c))).savePng(m_dir.file(name)));
    }
    TextureCache& cache() { return TextureCache::instance(); }

    ScratchDir m_dir{"texcache"};
    std::string m_oldRoot;
};

TEST_F(TextureCacheTest, PreloadedPicturesStayWhileHeldAndMissingOnesAreLeftOut) {
    Texture2D* a = cache().addImage("a.png");
    LogCapture log;
    const std::vector<std::string> names{"a.png", "b.png", "gone.png", "b.png"};
    std::vector<RefPtr<Texture2D>> held = cache().preload(names);
    // Four names give three entries: a, b and b again. The missing file leaves no null gap, so
    // later entries move up.
    ASSERT_EQ(held.size(), 3u);
    EXPECT_EQ(held[0].get(), a);  // the one already loaded is shared, not loaded again
    EXPECT_EQ(held[1].get(), held[2].get());
    EXPECT_EQ(log.countContaining("gone.png"), 1u);
    // A reference waiting in the pool would count as a holder; after the drain, b.png survives
    // through `held` alone.
    AutoreleasePool::drain();
    cache().removeUnusedTextures();
    EXPECT_EQ(cache().textureForKey("b.png"), held[1].get());
    EXPECT_TRUE(testing::colorNear(held[1]->pixel(7, 7), testing::kGreen, 0));
    // Now the cache is the last holder of both pictures, since the raw pointer `a` keeps nothing
    // alive.
    held.clear();
    cache().removeUnusedTextures();
    EXPECT_EQ(cache().count(), 0u);
}

TEST_F(TextureCacheTest, LoadsEachPictureOnceByPlainName) {
    Texture2D* a = cache().addImage("a.png");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->pixelsWide(), 4);
    EXPECT_TRUE(testing::colorNear(a->pixel(0, 0), testing::kRed, 0));
    EXPECT_EQ(cache().addImage("a.png"), a);
    EXPECT_EQ(cache().textureForKey("a.png"), a);
    EXPECT_EQ(cache().count(), 1u);
    AutoreleasePool::drain();
    EXPECT_EQ(a->referenceCount(), 1) << "the cache keeps exactly one reference";
}

TEST_F(TextureCacheTest, MissingOrCorruptPictureIsNullAndLoggedOnce) {
    {
        // The temporary stream is closed at the end of this statement, so the garbage is on disk
        // before the cache reads it.
        std::ofstream(m_dir.file("broken.png")) << "garbage";
    }
    LogCapture log;
    // Three attempts per name but one log line each: repeated failures stay quiet, and failed
    // names do not add to count().
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(cache().addImage("nope.png"), nullptr);
        EXPECT_EQ(cache().addImage("broken.png"), nullptr);
    }
    EXPECT_EQ(log.countContaining("nope.png"), 1u);
    EXPECT_EQ(log.countContaining("broken.png"), 1u);
    EXPECT_EQ(cache().count(), 0u);
    EXPECT_EQ(cache().textureForKey("nope.png"), nullptr);
}

TEST_F(TextureCacheTest, RemoveUnusedKeepsTexturesHeldElsewhere) {
    RefPtr<Texture2D> held(cache().addImage("a.png"));
    cache().addImage("b.png");
    AutoreleasePool::drain();
    cache().removeUnusedTextures();
    EXPECT_EQ(cache().count(), 1u);
    EXPECT_EQ(cache().textureForKey("a.png"), held.get());
    EXPECT_EQ(cache().textureForKey("b.png"), nullptr);
}

TEST_F(TextureCacheTest, RemovalByTextureKeyAndAll) {
    Texture2D* a = cache().addImage("a.png");
    cache().addImage("b.png");
    // The same texture now sits under two keys, so removing it by pointer must clear both and
    // leave just b.png.
    cache().addTexture(a, "alias");
    cache().removeTexture(a);
    EXPECT_EQ(cache().textureForKey("a.png"), nullptr);
    EXPECT_EQ(cache().textureForKey("alias"), nullptr) << "every key of that texture goes";
    EXPECT_EQ(cache().count(), 1u);
    cache().removeTextureForKey("b.png");
    // An unknown key and a null texture are accepted and change nothing.
    cache().removeTextureForKey("never-there");
    cache().removeTexture(nullptr);
    EXPECT_EQ(cache().count(), 0u);
    cache().addImage("a.png");
    cache().addImage("b.png");
    cache().removeAllTextures();
    EXPECT_EQ(cache().count(), 0u);
}

TEST_F(TextureCacheTest, AddTextureReplacesTheEntryUnderAKey) {
    RefPtr<Texture2D> first(testing::solidTexture(1, 1, testing::kRed));
    RefPtr<Texture2D> second(testing::solidTexture(1, 1, testing::kBlue));
    cache().addTexture(first.get(), "embedded");
    cache().addTexture(second.get(), "embedded");
    // A null texture does not clear the key; the second texture stays.
    cache().addTexture(nullptr, "embedded");
    EXPECT_EQ(cache().textureForKey("embedded"), second.get());
    AutoreleasePool::drain();
    EXPECT_EQ(first->referenceCount(), 1) << "the replaced texture was released by the cache";
}

TEST_F(TextureCacheTest, DumpListsEveryTextureAndTheTotal) {
    cache().addImage("a.png");
    cache().addImage("b.png");
    // Four bytes per pixel: 4x2 gives 8 pixels and 8x8 gives 64, so 72 pixels make 288 bytes.
    EXPECT_EQ(cache().totalBytes(), (4u * 2u + 8u * 8u) * 4u);
    LogCapture log;
    cache().dumpCachedTextureInfo();
    // One line for each of the two textures and one for the total.
    ASSERT_EQ(log.lines().size(), 3u);
    EXPECT_EQ(log.countContaining("\"a.png\""), 1u);
    EXPECT_EQ(log.countContaining("\"b.png\""), 1u);
    EXPECT_EQ(log.countContaining("2 textures"), 1u);
}

TEST_F(TextureCacheTest, ReloadAllPicksUpTheFilesAgain) {
    Texture2D* a = cache().addImage("a.png");
    a->mutableData()[0] = 0;  // as if the surface lost it
    // Blue is neither the old red nor the zero written above, so seeing it proves that the pixels
    // came from disk again.
    write("a.png", testing::kBlue, 4, 2);
    cache().reloadAllTextures();
    EXPECT_EQ(cache().textureForKey("a.png"), a) << "same object, so sprites keep working";
    EXPECT_TRUE(testing::colorNear(a->pixel(0, 0), testing::kBlue, 0));
}

}  // namespace
}  // namespace engine

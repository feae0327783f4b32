/*
 * Exercises the shared cache of named sprite frames with single frames, frames made from a
 * picture, and plist sheets, good and bad. A scratch directory serves as the asset root, so the
 * names passed in resolve to files the test has just written there. The frame cache and the
 * texture cache are both purged around a test, because frames made from files use the texture
 * cache's entries.
 */
#include "engine/SpriteFrameCache.h"

#include <gtest/gtest.h>

#include <fstream>

#include "PixelTestSupport.h"
#include "engine/FileSystem.h"
#include "engine/Ref.h"
#include "engine/SpriteFrame.h"
#include "engine/TextureCache.h"

namespace engine {
namespace {

using testing::LogCapture;
using testing::ScratchDir;

class SpriteFrameCacheTest : public ::testing::Test {
protected:
    // Remembers the previous root before replacing it, since the setting is shared by the whole
    // process and TearDown has to put it back.
    void SetUp() override {
        m_oldRoot = FileSystem::assetRoot();
        FileSystem::setAssetRoot(m_dir.path());
        SpriteFrameCache::purge();
        TextureCache::purge();
    }
    // Purging drops the references of the caches and draining drops those of the pool, so frames
    // and textures of one test are not carried into the next.
    void TearDown() override {
        SpriteFrameCache::purge();
        TextureCache::purge();
        AutoreleasePool::drain();
        FileSystem::setAssetRoot(m_oldRoot);
    }
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before the code under test opens it.
    void writeText(const std::string& name, const std::string& text) { std::ofstream(m_dir.file(name)) << text; }
    SpriteFrameCache& frames() { return SpriteFrameCache::instance(); }

    ScratchDir m_dir{"frames"};
    std::string m_oldRoot;
};

TEST_F(SpriteFrameCacheTest, FramesByNameRetainedAndReplaced) {
    RefPtr<Texture2D> tex(testing::solidTexture(8, 8, testing::kRed));
    SpriteFrame* a = SpriteFrame::create(tex.get(), Rect(0, 0, 4, 4));
    // Held by a RefPtr so that b outlives the drain below and its count can still be read after
    // the cache lets go.
    RefPtr<SpriteFrame> watch(SpriteFrame::create(tex.get(), Rect(4, 4, 4, 4)));
    SpriteFrame* b = watch.get();
    frames().addSpriteFrame(a, "f");
    AutoreleasePool::drain();
    EXPECT_EQ(frames().spriteFrameByName("f"), a) << "the cache keeps its frames alive";
    frames().addSpriteFrame(nullptr, "f");
    EXPECT_EQ(frames().spriteFrameByName("f"), a);
    // Replacing drops the cache's hold on a, which after the drain has no other owner in this
    // test, so a is not used from here on.
    frames().addSpriteFrame(b, "f");
    EXPECT_EQ(frames().spriteFrameByName("f"), b);
    frames().removeSpriteFrameByName("f");
    EXPECT_EQ(watch->referenceCount(), 1) << "only our reference is left";
    EXPECT_EQ(frames().count(), 0u);
}

TEST_F(SpriteFrameCacheTest, UnknownNameIsNullAndLoggedOnce) {
    LogCapture log;
    EXPECT_EQ(frames().spriteFrameByName("ghost.png"), nullptr);
    EXPECT_EQ(frames().spriteFrameByName("ghost.png"), nullptr);
    EXPECT_EQ(log.countContaining("ghost.png"), 1u);
}

TEST_F(SpriteFrameCacheTest, FrameFromFileGoesThroughTheTextureCache) {
    ASSERT_TRUE(Image(3, 5, std::vector<std::uint32_t>(15, 0xffffffffu)).savePng(m_dir.file("pic.png")));
    SpriteFrame* f = SpriteFrame::create("pic.png");
    ASSERT_NE(f, nullptr);
    // Comparing with the cache entry shows that the frame shares the cached texture, stored under
    // the plain file name, instead of loading its own copy.
    EXPECT_EQ(f->getTexture(), TextureCache::instance().textureForKey("pic.png"));
    EXPECT_EQ(f->getRect(), Rect(0, 0, 3, 5));
    EXPECT_EQ(f->getOriginalSize(), Size(3, 5));
    EXPECT_EQ(SpriteFrame::create("missing.png"), nullptr);
    EXPECT_EQ(SpriteFrame::create(nullptr, Rect(0, 0, 1, 1)), nullptr);
}

TEST_F(SpriteFrameCacheTest, ReadsASheetInBothFrameFormats) {
    ASSERT_TRUE(Image(16, 16, std::vector<std::uint32_t>(256, 0xffffffffu)).savePng(m_dir.file("sheet.png")));
    writeText("sheet.plist", R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
  <key>frames</key><dict>
    <key>star.png</key><dict>
      <key>frame</key><string>{{2,3},{5,6}}</string>
      <key>offset</key><string>{1,-1}</string>
      <key>rotated</key><false/>
      <key>sourceSize</key><string>{7,8}</string>
    </dict>
    <key>old.png</key><dict>
      <key>x</key><integer>8</integer><key>y</key><integer>0</integer>
      <key>width</key><integer>8</integer><key>height</key><real>4</real>
    </dict>
    <key>turned.png</key><dict>
      <key>frame</key><string>{{0,8},{4,4}}</string><key>rotated</key><true/>
    </dict>
  </dict>
  <key>metadata</key><dict><key>textureFileName</key><string>sheet.png</string></dict>
</dict></plist>)");
    // Three entries give two frames: star.png uses the rectangle string, old.png the separate x,
    // y, width and height keys, and turned.png is skipped because it is marked rotated.
    EXPECT_EQ(frames().addSpriteFramesWithFile("sheet.plist"), 2u);
    SpriteFrame* star = frames().spriteFrameByName("star.png");
    ASSERT_NE(star, nullptr);
    EXPECT_EQ(star->getRect(), Rect(2, 3, 5, 6));
    EXPECT_EQ(star->getOffset(), Vec2(1, -1));
    EXPECT_EQ(star->getOriginalSize(), Size(7, 8));
    SpriteFrame* old = frames().spriteFrameByName("old.png");
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(old->getRect(), Rect(8, 0, 8, 4));
    EXPECT_EQ(star->getTexture(), old->getTexture());
}

TEST_F(SpriteFrameCacheTest, BadSheetsAddNothing) {
    // nomatch.plist names no texture, so a picture of the same base name is put beside it. The
    // sheet still adds nothing: the rectangle of its single frame has two numbers instead of four.
    ASSERT_TRUE(Image(2, 2, std::vector<std::uint32_t>(4, 0xffffffffu)).savePng(m_dir.file("nomatch.png")));
    writeText("notxml.plist", "<<<");
    writeText("noframes.plist", "<plist><dict><key>other</key><string>x</string></dict></plist>");
    writeText("nomatch.plist", "<plist><dict><key>frames</key><dict><key>a</key><dict>"
                               "<key>frame</key><string>{{1,2}}</string></dict></dict></dict></plist>");
    writeText("notexture.plist", "<plist><dict><key>frames</key><dict/><key>metadata</key><dict>"
                                 "<key>textureFileName</key><string>absent.png</string></dict></dict></plist>");
    LogCapture log;
    for (const char* f : {"absent.plist", "notxml.plist", "noframes.plist", "nomatch.plist", "notexture.plist"})
        EXPECT_EQ(frames().addSpriteFramesWithFile(f), 0u) << f;
    EXPECT_EQ(frames().count(), 0u);
    // Five sheets fail but four lines are enough, so one of the failures may stay silent.
    EXPECT_GE(log.lines().size(), 4u);
}

}  // namespace
}  // namespace engine

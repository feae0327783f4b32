#include "engine/Renderer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PixelTestSupport.h"
#include "engine/BackgroundWork.h"
#include "engine/Node.h"
#include "engine/Ref.h"
#include "engine/SoftwareRenderer.h"
#include "engine/Sprite.h"
#include "engine/Texture2D.h"

namespace engine {
namespace {

using testing::ScratchDir;

/// Pictures loaded as the headless runner loads them (sized, not decoded),
/// with the workers off, so that a decode asked for is done at once and shows.
class DecodeAheadTest : public ::testing::Test {
protected:
    void SetUp() override {
        Texture2D::setDecodeAhead(false);
        BackgroundWork::setEnabled(false);
    }
    void TearDown() override {
        BackgroundWork::setEnabled(true);
        BackgroundWork::drain();
        Texture2D::setDecodeAhead(true);
        AutoreleasePool::drain();
    }
    RefPtr<Texture2D> picture(const std::string& name) {
        const std::string file = m_dir.file(name);
        EXPECT_TRUE(Image(2, 2, std::vector<std::uint32_t>(4, 0xff336699u)).savePng(file));
        return RefPtr<Texture2D>(Texture2D::createWithFile(file));
    }

    ScratchDir m_dir{"decode-ahead"};
};

// Only the pictures the drawing would read are asked for: a hidden node's
// (and its children's) stay sized only, and a renderer that draws nothing
// asks for none.
TEST_F(DecodeAheadTest, AsksForThePicturesTheDrawingReadsAndNoOthers) {
    RefPtr<Texture2D> shown = picture("shown.png");
    RefPtr<Texture2D> nested = picture("nested.png");
    RefPtr<Texture2D> underHidden = picture("under-hidden.png");
    ASSERT_TRUE(shown && nested && underHidden);
    RefPtr<Node> root(Node::create());
    root->addChild(Sprite::createWithTexture(shown.get()));
    Node* group = Node::create();
    group->addChild(Sprite::createWithTexture(nested.get()), -1);  // below its parent's content
    root->addChild(group);
    Node* hidden = Node::create();
    hidden->setVisible(false);
    hidden->addChild(Sprite::createWithTexture(underHidden.get()));
    root->addChild(hidden);

    NullRenderer nothing;
    DecodeAheadRenderer::prepare(*root, nothing, AffineTransform{}, Size(8, 8));
    EXPECT_FALSE(shown->isDecoded()) << "nothing is drawn, so nothing is read";
    EXPECT_FALSE(nested->isDecoded());

    SoftwareRenderer drawing;
    Texture2D::setDecodeAhead(true);  // already on their way: nothing more to do
    DecodeAheadRenderer::prepare(*root, drawing, AffineTransform{}, Size(8, 8));
    EXPECT_FALSE(shown->isDecoded());
    Texture2D::setDecodeAhead(false);

    DecodeAheadRenderer::prepare(*root, drawing, AffineTransform{}, Size(8, 8));
    EXPECT_TRUE(shown->isDecoded());
    EXPECT_TRUE(nested->isDecoded());
    EXPECT_FALSE(underHidden->isDecoded());
    EXPECT_EQ(shown->pixel(1, 1), 0xff336699u);
}

}  // namespace
}  // namespace engine

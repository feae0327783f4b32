#pragma once
// VyrImage: the kit's sprite. Scenes create their pictures with imageAdd and
// work on them with the shared apply/fetch operations (VyrNode.h).
//
// A picture file that cannot be loaded never takes a scene down: the
// helpers that take a file return an empty sprite (no picture, size zero,
// still positioned and attached) and the texture cache logs the file once.

#include <string>

#include "engine/Sprite.h"
#include "kit/VyrNode.h"

namespace engine {
class SpriteFrame;
}

namespace tavolin {

class VyrImage : public VyrNode<engine::Sprite> {
public:
    /// Source place written with the missing-frame assertion line.
    static constexpr const char* kAssertSource = "jni/../../Classes/VyrImage";
    static constexpr int kAssertLine = 49;

    /// A sprite of the picture file at (x, y) (points), added to `parent`
    /// (z 0, no tag). Autoreleased; empty when the file cannot be loaded; not
    /// attached when `parent` is null.
    static VyrImage* imageAdd(engine::Node* parent, const std::string& file, float x, float y);
    /// The same at (0, 0).
    static VyrImage* imageAdd(engine::Node* parent, const std::string& file);
    /// A sprite of the picture file, not added anywhere. Autoreleased; empty
    /// when the file cannot be loaded.
    static VyrImage* imageAdd(const std::string& file);
    /// A sprite showing the frame; nullptr when the frame is null.
    static VyrImage* imageAddWithSpriteFrame(engine::SpriteFrame* frame);
    /// A sprite of the named frame of the sprite-frame cache; nullptr, with
    /// the "Invalid spriteFrameName: ..." assertion line, when there is none.
    static VyrImage* imageAddWithSpriteFrameName(const std::string& name);

    /// Shows the picture file instead (loaded or found in the texture cache);
    /// the content size follows it. A missing file leaves the sprite as it is.
    void imageChange(const std::string& file);

    void applyFlipX(bool flip) { setFlipX(flip); }
    void applyFlipY(bool flip) { setFlipY(flip); }
    /// Tint, each channel 0..255.
    void applyColor(int r, int g, int b);

    [[nodiscard]] std::string typeName() const override { return "VyrImage"; }
};

}  // namespace tavolin

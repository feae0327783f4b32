#pragma once
// VyrParticle: particle systems from .plist definition files.
//
// A definition that cannot be read never takes the scene down: particleAdd
// then gives an emitter that shows nothing (the engine has logged the file),
// so the scene's later calls on it (position, stop, reset) still work.

#include <string>

#include "engine/ParticleSystem.h"

namespace tavolin {

class VyrParticle {
public:
    /// Source place written with the particleChange assertion line.
    static constexpr const char* kAssertSource = "jni/../../Classes/VyrParticle";
    static constexpr int kAssertLine = 27;

    /// A system from the definition file at (x, y) (points), added to
    /// `parent` (not attached when it is null). Autoreleased.
    static engine::ParticleSystem* particleAdd(engine::Node* parent, const std::string& file, float x, float y);
    /// Not available: logs "VyrParticle: particle change not implemented."
    /// and the assertion line, and changes nothing.
    static void particleChange(const std::string& file);
};

}  // namespace tavolin

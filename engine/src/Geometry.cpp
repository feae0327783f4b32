#include "engine/Geometry.h"

#include <algorithm>

namespace engine {

AffineTransform AffineTransform::inverted() const {
    const float det = a * d - b * c;
    if (det == 0.f) return identity();  // a collapsed node: nothing sensible to map back to
    const float inv = 1.f / det;
    return {d * inv, -b * inv, -c * inv, a * inv, (c * ty - d * tx) * inv, (b * tx - a * ty) * inv};
}

Rect AffineTransform::applyToRect(const Rect& r) const {
    if (b == 0.f && c == 0.f) {
        // Unturned (the common case: hit tests against boxes many times a
        // touch): two corners name the box; the same sums as apply() below.
        const float x0 = a * r.minX() + tx, x1 = a * r.maxX() + tx;
        const float y0 = d * r.minY() + ty, y1 = d * r.maxY() + ty;
        const float minX = std::min(x0, x1), minY = std::min(y0, y1);
        return {minX, minY, std::max(x0, x1) - minX, std::max(y0, y1) - minY};
    }
    const Vec2 p[4] = {apply({r.minX(), r.minY()}), apply({r.maxX(), r.minY()}), apply({r.minX(), r.maxY()}),
                       apply({r.maxX(), r.maxY()})};
    float minX = p[0].x, maxX = p[0].x, minY = p[0].y, maxY = p[0].y;
    for (const Vec2& q : p) {
        minX = std::min(minX, q.x);
        maxX = std::max(maxX, q.x);
        minY = std::min(minY, q.y);
        maxY = std::max(maxY, q.y);
    }
    return {minX, minY, maxX - minX, maxY - minY};
}

}  // namespace engine

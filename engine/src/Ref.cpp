/*
 * Counts references inside each object and deletes it when the count reaches zero. Autorelease
 * postpones one release until the pool is drained.
 */
#include "engine/Ref.h"

#include <atomic>
#include <cassert>

namespace engine {

namespace {
std::atomic<std::size_t> g_live{0};
std::vector<Ref*>& pool() {
    static std::vector<Ref*> objects;
    return objects;
}
}  // namespace

Ref::Ref() { ++g_live; }
Ref::~Ref() { --g_live; }

void Ref::retain() {
    assert(m_refCount > 0);
    ++m_refCount;
}

void Ref::release() {
    assert(m_refCount > 0);
    if (--m_refCount == 0) delete this;
}

Ref* Ref::autorelease() {
    AutoreleasePool::add(this);
    return this;
}

std::size_t Ref::liveCount() { return g_live.load(); }

void AutoreleasePool::add(Ref* object) {
    if (object) pool().push_back(object);
}

void AutoreleasePool::drain() {
    // Releasing may free objects whose destructors autorelease others; keep
    // going until the pool stays empty.
    while (!pool().empty()) {
        // Releases run on a separate batch because they may add to the pool, which would upset a
        // loop over it. An object added twice is released twice.
        std::vector<Ref*> batch;
        batch.swap(pool());
        for (Ref* r : batch) r->release();
    }
}

std::size_t AutoreleasePool::pending() { return pool().size(); }

}  // namespace engine

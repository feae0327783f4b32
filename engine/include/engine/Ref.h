#pragma once
// Intrusive reference counting with an autorelease pool drained at the end of
// every frame. A freshly created object has one reference; create() helpers
// hand it to the pool, so whoever wants to keep it must retain it.

#include <cstddef>
#include <utility>
#include <vector>

namespace engine {

class Ref {
public:
    Ref();
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    virtual ~Ref();

    void retain();
    /// Drops one reference; the object is deleted when none is left.
    void release();
    /// Queues one release for the end of the current frame. Returns this.
    Ref* autorelease();
    [[nodiscard]] int referenceCount() const { return m_refCount; }

    /// Number of Ref objects alive in the process (leak tests read it).
    [[nodiscard]] static std::size_t liveCount();

private:
    int m_refCount = 1;
};

/// The pool that autorelease() feeds. Director drains it at the end of each
/// frame; tests that run no frame may drain it themselves.
class AutoreleasePool {
public:
    static void add(Ref* object);
    /// Releases everything queued so far (objects queued while draining are
    /// released in the same call).
    static void drain();
    [[nodiscard]] static std::size_t pending();
};

// --- the tail of every create() ---------------------------------------------------
// A create() makes its object with `new` (one reference, the caller's) and
// hands that reference to the pool, so the object lives to the end of the
// frame unless someone retains it.

/// Queues `object` for release at the end of the frame and returns it.
template <class T>
T* autoreleased(T* object) {
    object->autorelease();
    return object;
}

/// For a create() whose set-up can fail: `object` autoreleased when
/// `initialised`; otherwise it is deleted at once (never pooled, nothing
/// leaks) and the result is nullptr.
template <class T>
[[nodiscard]] T* autoreleasedIfInit(T* object, bool initialised) {
    if (!initialised) {
        delete object;
        return nullptr;
    }
    return autoreleased(object);
}

/// Owning smart pointer over Ref: retains on copy/assign, releases on reset.
template <class T>
class RefPtr {
public:
    RefPtr() = default;
    RefPtr(T* object) : m_ptr(object) {
        if (m_ptr) m_ptr->retain();
    }  // NOLINT: implicit by design
    RefPtr(const RefPtr& other) : RefPtr(other.m_ptr) {}
    RefPtr(RefPtr&& other) noexcept : m_ptr(std::exchange(other.m_ptr, nullptr)) {}
    ~RefPtr() { reset(); }
    RefPtr& operator=(const RefPtr& other) {
        RefPtr(other).swap(*this);
        return *this;
    }
    RefPtr& operator=(RefPtr&& other) noexcept {
        RefPtr(std::move(other)).swap(*this);
        return *this;
    }
    RefPtr& operator=(T* object) {
        RefPtr(object).swap(*this);
        return *this;
    }

    void reset() {
        if (m_ptr) {
            T* p = m_ptr;
            m_ptr = nullptr;
            p->release();
        }
    }
    void swap(RefPtr& other) noexcept { std::swap(m_ptr, other.m_ptr); }
    [[nodiscard]] T* get() const { return m_ptr; }
    T* operator->() const { return m_ptr; }
    T& operator*() const { return *m_ptr; }
    explicit operator bool() const { return m_ptr != nullptr; }
    bool operator==(const RefPtr& o) const { return m_ptr == o.m_ptr; }
    bool operator==(const T* o) const { return m_ptr == o; }

private:
    T* m_ptr = nullptr;
};

/// Member-function callbacks on Ref-derived targets. Scenes pass their own
/// member functions through the helpers below; identity (target, function)
/// is what unschedule compares.
using TimerFn = void (Ref::*)(float dt);
using CallFn = void (Ref::*)();
class Node;
using CallNodeFn = void (Ref::*)(Node* node);
using CallNodeDataFn = void (Ref::*)(Node* node, void* data);
using CallObjectFn = void (Ref::*)(Ref* object);
using MenuFn = void (Ref::*)(Ref* sender);

template <class T>
TimerFn timerFn(void (T::*fn)(float)) {
    return static_cast<TimerFn>(fn);
}
template <class T>
CallFn callFn(void (T::*fn)()) {
    return static_cast<CallFn>(fn);
}
template <class T>
CallNodeFn callNodeFn(void (T::*fn)(Node*)) {
    return static_cast<CallNodeFn>(fn);
}
template <class T>
CallNodeDataFn callNodeDataFn(void (T::*fn)(Node*, void*)) {
    return static_cast<CallNodeDataFn>(fn);
}
template <class T>
CallObjectFn callObjectFn(void (T::*fn)(Ref*)) {
    return static_cast<CallObjectFn>(fn);
}
template <class T>
MenuFn menuFn(void (T::*fn)(Ref*)) {
    return static_cast<MenuFn>(fn);
}

}  // namespace engine

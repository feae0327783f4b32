/*
 * Implements the actions that change a node over time or at once, and the containers that combine
 * them. The create functions set the parameters, startWithTarget() reads the start values from the
 * node, and update() writes the state for a given progress, so an action has to be started before
 * it is updated. Sequence, Spawn and Repeat convert their own clock, or progress given from
 * outside, to a time that seek() shares out among their parts. A callback inside a part can stop
 * the whole container, so m_target is tested again after part updates. Copies and reverses are
 * built from parameters and begin unstarted.
 */
#include "engine/Actions.h"

#include <algorithm>
#include <cmath>

#include "engine/Log.h"
#include "engine/Node.h"

namespace engine {

// --- constants ----------------------------------------------------------------

namespace {

/// Opacity and tint channels are bytes.
constexpr float kMaxChannel = 255.f;
/// A full turn, degrees.
constexpr float kFullTurnDegrees = 360.f;

// --- internal functions -------------------------------------------------------------

/// Exact at both ends (t = 0 gives a, t = 1 gives b), which `a + (b - a) * t`
/// is not in floating point; that is what lets actions land on their end value.
float lerp(float a, float b, float t) { return a * (1.f - t) + b * t; }
Vec2 lerp(Vec2 a, Vec2 b, float t) { return {lerp(a.x, b.x, t), lerp(a.y, b.y, t)}; }

/// A channel value (possibly overshooting under an easing) as a byte.
std::uint8_t toByte(float v) {
    if (!(v > 0.f)) return 0;  // NaN lands here too
    if (v >= kMaxChannel) return 255;
    // Rounds to the nearest byte, so a fade from 0 to 255 is at 127.5 halfway and writes 128.
    return static_cast<std::uint8_t>(std::lround(v));
}

std::uint8_t clampChannel(int v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); }

/// Offset from the start of a jump at progress t: a straight line to `delta`
/// with `jumps` parabolic hops of `height` on top; each hop peaks halfway.
Vec2 jumpOffset(float t, Vec2 delta, float height, int jumps) {
    // The fraction is the position within the current hop. With 2 jumps, t = 0.25 gives 0.5 and
    // the hop term is height * 4 * 0.5 * 0.5, the full height; at t = 1 the fraction is 0 and the
    // hop is gone.
    float frac = std::fmod(t * float(jumps), 1.f);
    // An easing can pass a negative t, for which fmod gives a negative remainder. Adding 1 turns
    // -0.25 into 0.75 and keeps the hop from going below the line.
    if (frac < 0.f) frac += 1.f;
    const float hop = height * 4.f * frac * (1.f - frac);
    return {delta.x * t, delta.y * t + hop};
}

/// The list without null entries; a null (usually a failed create) is logged.
std::vector<FiniteTimeAction*> withoutNulls(const std::vector<FiniteTimeAction*>& actions, const char* who) {
    std::vector<FiniteTimeAction*> kept;
    kept.reserve(actions.size());
    bool dropped = false;
    for (FiniteTimeAction* a : actions) {
        if (a) {
            kept.push_back(a);
        } else {
            dropped = true;
        }
    }
    if (dropped) log("Actions: %s given a null action; left out", who);
    if (kept.empty()) log("Actions: %s needs at least one action", who);
    // An empty result makes the container's initWithActions() return false.
    return kept;
}

/// Where a container's step puts its clock: the whole duration once the
/// elapsed time covers it (the same test as ActionInterval::isDone), so the
/// last part lands exactly.
double stepTime(double elapsed, float duration, double total) {
    // Returns total and not duration, because duration is the float rounding of that double and
    // could fall just short of the last part's end.
    if (elapsed + kTimeEpsilon >= double(duration)) return total;
    // RepeatForever may set a clock slightly below zero when it carries time over into a new
    // round.
    return std::max(0.0, elapsed);
}

/// Fresh copies of a container's parts, in order.
template <class Part>
std::vector<FiniteTimeAction*> clonesOf(const std::vector<Part>& parts) {
    std::vector<FiniteTimeAction*> copies;
    copies.reserve(parts.size());
    for (const Part& p : parts) copies.push_back(p.action->clone());
    return copies;
}

}  // namespace

// --- moves ------------------------------------------------------------------------

MoveTo* MoveTo::create(float duration, Vec2 position) {
    auto* a = new MoveTo();
    a->initWithDuration(duration);
    a->m_end = position;
    return autoreleased(a);
}

void MoveTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // The start is read here and not in create(), so the move begins wherever the node is when the
    // action runs.
    if (target) m_start = target->getPosition();
}

void MoveTo::update(float t) {
    if (m_target) m_target->setPosition(lerp(m_start, m_end, t));
}

MoveTo* MoveTo::clone() const { return create(m_duration, m_end); }

MoveBy* MoveBy::create(float duration, Vec2 delta) {
    auto* a = new MoveBy();
    a->initWithDuration(duration);
    a->m_delta = delta;
    return autoreleased(a);
}

void MoveBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (target) m_start = m_previous = target->getPosition();
}

void MoveBy::update(float t) {
    if (!m_target) return;
    // Whatever moved the node since our last update stays added (exactly zero
    // when nothing did, so a lone move-by still ends on start + delta).
    m_start += m_target->getPosition() - m_previous;
    m_previous = m_start + m_delta * t;
    m_target->setPosition(m_previous);
}

MoveBy* MoveBy::clone() const { return create(m_duration, m_delta); }
MoveBy* MoveBy::reverse() const { return create(m_duration, -m_delta); }

JumpTo* JumpTo::create(float duration, Vec2 position, float height, int jumps) {
    auto* a = new JumpTo();
    a->initWithDuration(duration);
    a->m_end = position;
    a->m_height = height;
    // With no jumps the hop term is 0 and the node moves in a straight line.
    a->m_jumps = std::max(0, jumps);
    return autoreleased(a);
}

void JumpTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (target) m_start = target->getPosition();
}

void JumpTo::update(float t) {
    if (!m_target) return;
    // Write the end itself, since start + (end - start) can miss it by rounding. A t above 1 from
    // an easing skips this branch and goes past the end.
    if (t == 1.f) {
        m_target->setPosition(m_end);
        return;
    }
    m_target->setPosition(m_start + jumpOffset(t, m_end - m_start, m_height, m_jumps));
}

JumpTo* JumpTo::clone() const { return create(m_duration, m_end, m_height, m_jumps); }

JumpBy* JumpBy::create(float duration, Vec2 delta, float height, int jumps) {
    auto* a = new JumpBy();
    a->initWithDuration(duration);
    a->m_delta = delta;
    a->m_height = height;
    a->m_jumps = std::max(0, jumps);
    return autoreleased(a);
}

void JumpBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (target) m_start = m_previous = target->getPosition();
}

void JumpBy::update(float t) {
    if (!m_target) return;
    // Same correction as in MoveBy::update(): movement from outside since the last update is added
    // to the start.
    m_start += m_target->getPosition() - m_previous;
    m_previous = m_start + (t == 1.f ? m_delta : jumpOffset(t, m_delta, m_height, m_jumps));
    m_target->setPosition(m_previous);
}

JumpBy* JumpBy::clone() const { return create(m_duration, m_delta, m_height, m_jumps); }
// The height keeps its sign, so the way back also hops upwards.
JumpBy* JumpBy::reverse() const { return create(m_duration, -m_delta, m_height, m_jumps); }

// --- scale and rotation ---------------------------------------------------------------

ScaleTo* ScaleTo::create(float duration, float scale) { return create(duration, scale, scale); }

ScaleTo* ScaleTo::create(float duration, float scaleX, float scaleY) {
    auto* a = new ScaleTo();
    a->initWithDuration(duration);
    a->m_endX = scaleX;
    a->m_endY = scaleY;
    return autoreleased(a);
}

void ScaleTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (!target) return;
    m_startX = target->getScaleX();
    m_startY = target->getScaleY();
}

void ScaleTo::update(float t) {
    if (!m_target) return;
    m_target->setScaleX(lerp(m_startX, m_endX, t));
    m_target->setScaleY(lerp(m_startY, m_endY, t));
}

ScaleTo* ScaleTo::clone() const { return create(m_duration, m_endX, m_endY); }

ScaleBy* ScaleBy::create(float duration, float factor) { return create(duration, factor, factor); }

ScaleBy* ScaleBy::create(float duration, float factorX, float factorY) {
    auto* a = new ScaleBy();
    a->initWithDuration(duration);
    a->m_factorX = factorX;
    a->m_factorY = factorY;
    return autoreleased(a);
}

void ScaleBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (!target) return;
    m_startX = target->getScaleX();
    m_startY = target->getScaleY();
}

// The factor applies to the scale found at the start: from 2 with factor 3 the end is 6 and the
// halfway value is 4.
void ScaleBy::update(float t) {
    if (!m_target) return;
    m_target->setScaleX(lerp(m_startX, m_startX * m_factorX, t));
    m_target->setScaleY(lerp(m_startY, m_startY * m_factorY, t));
}

ScaleBy* ScaleBy::clone() const { return create(m_duration, m_factorX, m_factorY); }

ScaleBy* ScaleBy::reverse() const {
    // The reverse divides by the factors, so a factor of 2 becomes 0.5 while 0 has no inverse.
    // Callers have to expect null here.
    if (m_factorX == 0.f || m_factorY == 0.f) {
        log("Actions: a scale-by of factor 0 has no reverse");
        return nullptr;
    }
    return create(m_duration, 1.f / m_factorX, 1.f / m_factorY);
}

RotateTo* RotateTo::create(float duration, float degrees) {
    auto* a = new RotateTo();
    a->initWithDuration(duration);
    a->m_end = degrees;
    return autoreleased(a);
}

void RotateTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (!target) return;
    // Start from the same heading written within half a turn of the end, so a
    // plain interpolation takes the shorter way and lands exactly on m_end.
    const float turn = std::remainder(m_end - target->getRotation(), kFullTurnDegrees);
    // From 350 to 10 degrees the remainder of -340 is 20, so the start becomes -10 and the node
    // turns 20 degrees forward. A turn that is not finite counts as 0, which keeps NaN from
    // spreading into the start value.
    m_start = m_end - (std::isfinite(turn) ? turn : 0.f);
}

void RotateTo::update(float t) {
    if (m_target) m_target->setRotation(lerp(m_start, m_end, t));
}

RotateTo* RotateTo::clone() const { return create(m_duration, m_end); }

RotateBy* RotateBy::create(float duration, float degrees) {
    auto* a = new RotateBy();
    a->initWithDuration(duration);
    a->m_angle = degrees;
    return autoreleased(a);
}

void RotateBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (target) m_start = target->getRotation();
}

void RotateBy::update(float t) {
    // No shortening as in RotateTo: an angle of 720 makes two full turns.
    if (m_target) m_target->setRotation(lerp(m_start, m_start + m_angle, t));
}

RotateBy* RotateBy::clone() const { return create(m_duration, m_angle); }
RotateBy* RotateBy::reverse() const { return create(m_duration, -m_angle); }

// --- opacity and tint -------------------------------------------------------------------

FadeTo* FadeTo::create(float duration, float opacity) {
    auto* a = new FadeTo();
    a->initWithDuration(duration);
    // Fractions are dropped and the range is limited: 127.9 becomes 127, 300 becomes 255, and NaN
    // or a negative value becomes 0. The result is whole, so clone() can pass it through create()
    // again unchanged.
    a->m_to = float(toByte(std::floor(opacity)));
    return autoreleased(a);
}

void FadeTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (target) m_from = float(target->getOpacity());
}

void FadeTo::update(float t) {
    if (m_target) m_target->setOpacity(toByte(lerp(m_from, m_to, t)));
}

FadeTo* FadeTo::clone() const { return create(m_duration, m_to); }

FadeIn* FadeIn::create(float duration) {
    auto* a = new FadeIn();
    a->initWithDuration(duration);
    a->m_from = 0.f;
    a->m_to = kMaxChannel;
    return autoreleased(a);
}

// Skips reading the node's opacity, so the fade runs from the 0 set in create() even when the node
// is already partly visible.
void FadeIn::startWithTarget(Node* target) { ActionInterval::startWithTarget(target); }
FadeIn* FadeIn::clone() const { return create(m_duration); }
FiniteTimeAction* FadeIn::reverse() const { return FadeOut::create(m_duration); }

FadeOut* FadeOut::create(float duration) {
    auto* a = new FadeOut();
    a->initWithDuration(duration);
    a->m_from = kMaxChannel;
    a->m_to = 0.f;
    return autoreleased(a);
}

// As with FadeIn, the start stays as create() set it: the fade begins at full opacity whatever the
// node has now.
void FadeOut::startWithTarget(Node* target) { ActionInterval::startWithTarget(target); }
FadeOut* FadeOut::clone() const { return create(m_duration); }
FiniteTimeAction* FadeOut::reverse() const { return FadeIn::create(m_duration); }

TintTo* TintTo::create(float duration, int r, int g, int b) {
    auto* a = new TintTo();
    a->initWithDuration(duration);
    a->m_to = {clampChannel(r), clampChannel(g), clampChannel(b)};
    return autoreleased(a);
}

void TintTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (target) m_from = target->getColor();
}

void TintTo::update(float t) {
    if (!m_target) return;
    m_target->setColor(
        {toByte(lerp(m_from.r, m_to.r, t)), toByte(lerp(m_from.g, m_to.g, t)), toByte(lerp(m_from.b, m_to.b, t))});
}

TintTo* TintTo::clone() const { return create(m_duration, m_to.r, m_to.g, m_to.b); }

TintBy* TintBy::create(float duration, int dr, int dg, int db) {
    auto* a = new TintBy();
    a->initWithDuration(duration);
    // Anything beyond +-255 cannot change a byte channel further; clamping
    // keeps the float maths well away from overflow.
    a->m_dr = std::clamp(dr, -255, 255);
    a->m_dg = std::clamp(dg, -255, 255);
    a->m_db = std::clamp(db, -255, 255);
    return autoreleased(a);
}

void TintBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (target) m_from = target->getColor();
}

void TintBy::update(float t) {
    if (!m_target) return;
    // The sum is limited per update and not in advance. From 200 with a delta of 100 the channel
    // is at 250 halfway, reaches 255 soon after and stays there.
    auto channel = [t](std::uint8_t from, int delta) { return toByte(float(from) + float(delta) * t); };
    m_target->setColor({channel(m_from.r, m_dr), channel(m_from.g, m_dg), channel(m_from.b, m_db)});
}

TintBy* TintBy::clone() const { return create(m_duration, m_dr, m_dg, m_db); }
TintBy* TintBy::reverse() const { return create(m_duration, -m_dr, -m_dg, -m_db); }

DelayTime* DelayTime::create(float duration) {
    auto* a = new DelayTime();
    a->initWithDuration(duration);
    return autoreleased(a);
}

DelayTime* DelayTime::clone() const { return create(m_duration); }
// Waiting has no direction, so the reverse is a plain copy. This lets a sequence containing delays
// be reversed.
DelayTime* DelayTime::reverse() const { return create(m_duration); }

// --- sequence -----------------------------------------------------------------------------

Sequence* Sequence::create(std::initializer_list<FiniteTimeAction*> actions) {
    return create(std::vector<FiniteTimeAction*>(actions));
}

Sequence* Sequence::create(const std::vector<FiniteTimeAction*>& actions) {
    auto* s = new Sequence();
    return autoreleasedIfInit(s, s->initWithActions(withoutNulls(actions, "sequence")));
}

Sequence* Sequence::createWithTwoActions(FiniteTimeAction* first, FiniteTimeAction* second) {
    return create({first, second});
}

// Lays the parts end to end. Durations of 1, 0 and 2 seconds give starts of 0, 1 and 1 and a total
// of 3. The sums are kept in double so that rounding does not build up over many parts.
bool Sequence::initWithActions(const std::vector<FiniteTimeAction*>& actions) {
    if (actions.empty()) return false;
    double start = 0.0;
    for (FiniteTimeAction* a : actions) {
        Part part;
        part.action = a;
        part.start = start;
        part.duration = double(a->getDuration());
        start += part.duration;
        m_parts.push_back(std::move(part));
    }
    m_total = start;
    // The base class holds the length as a float, which may differ a little from m_total; seek()
    // works with the exact one.
    initWithDuration(float(m_total));
    return true;
}

void Sequence::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // Back to Idle, so a sequence that has run before can run again from its first part.
    for (Part& p : m_parts) p.state = PartState::Idle;
    m_current = 0;
    // The first part takes its start values now, with the sequence.
    if (target && !m_parts.empty()) {
        // Later parts are started by seek() when their turn comes, because their start values
        // depend on where the earlier ones leave the node.
        m_parts.front().action->startWithTarget(target);
        m_parts.front().state = PartState::Running;
    }
}

void Sequence::stop() {
    for (Part& p : m_parts) {
        // seek() does not stop a part when it finishes, so finished parts get their stop() here
        // along with the running one. Parts that were not reached are left alone.
        if (p.state != PartState::Idle && p.action->getTarget()) p.action->stop();
        p.state = PartState::Idle;
    }
    ActionInterval::stop();
}

void Sequence::step(float dt) {
    m_elapsed += dt;
    // Seeks by the clock directly and bypasses update(), which avoids rounding the progress to a
    // float.
    seek(stepTime(m_elapsed, m_duration, m_total));
}

// Used when something else drives the sequence by progress, such as a Repeat around it. A t
// outside 0..1 becomes a time outside 0..m_total, which seek() accepts.
void Sequence::update(float t) { seek(t == 1.f ? m_total : double(t) * m_total); }

// Brings the parts to the given time, which may be earlier than last time. With starts of 0, 1 and
// 1 and time 1, the loop below settles on the third part: the first is ended, the instant second
// is started and fired, and the third starts at progress 0.
void Sequence::seek(double time) {
    if (!m_target || m_parts.empty()) return;
    const std::size_t n = m_parts.size();
    // False when an easing overshoots either end. Progress is then left unlimited, so the part in
    // play overshoots too.
    const bool inRange = time >= 0.0 && time <= m_total;

    // The part in play is the last one whose start has been reached; parts of
    // no length sharing that start are all reached together.
    std::size_t k = 0;
    while (k + 1 < n && m_parts[k + 1].start <= time + kTimeEpsilon) ++k;

    // An easing that swings back: later parts that already ran go back to
    // their start, latest first, so the earlier part continues from the
    // values it left. Instant parts stay done (a call never happens twice).
    for (std::size_t i = m_current; i > k; --i) {
        Part& p = m_parts[i];
        if (p.state == PartState::Idle || p.duration <= 0.0) continue;
        // Running again means the part will be brought to its end once more when time moves past
        // it.
        p.state = PartState::Running;
        p.action->update(0.f);
        if (!m_target) return;  // a callback stopped us
    }
    m_current = k;

    // Parts before k end exactly, in order, each starting when reached.
    for (std::size_t i = 0; i < k; ++i) {
        Part& p = m_parts[i];
        // Skipping finished parts keeps their end values from being written over what later parts
        // have done.
        if (p.state == PartState::Finished) continue;
        if (p.state == PartState::Idle) p.action->startWithTarget(m_target);
        // Set the state before update(). A callback in there may stop the sequence, which resets
        // all states to Idle, and a later write here would undo that for this part.
        p.state = PartState::Finished;
        p.action->update(1.f);
        if (!m_target) return;
    }

    Part& p = m_parts[k];
    if (p.state == PartState::Idle) {
        p.action->startWithTarget(m_target);
        p.state = PartState::Running;
    }
    if (p.duration <= 0.0) {
        // An instant part at the end stays the current one on further calls, so the state keeps it
        // from firing twice.
        if (p.state != PartState::Finished) {
            p.state = PartState::Finished;
            p.action->update(1.f);
        }
        return;
    }
    // The duration is above 0 here, as instant parts have returned. A part starting at 1 and
    // lasting 2 seconds is at 0.5 when time is 2.
    double local = (time - p.start) / p.duration;
    if (inRange) {
        // Within the time tolerance of either end counts as that end: rounding
        // in the frame times must not leak into curves that are steep there.
        if (time + kTimeEpsilon >= p.start + p.duration) {
            local = 1.0;
        } else if (time < p.start + kTimeEpsilon) {
            local = 0.0;
        } else {
            local = std::clamp(local, 0.0, 1.0);
        }
    }
    // A part that overshot its end and swings back below 1 becomes Running again, so it is ended
    // properly when the sequence moves on.
    p.state = local >= 1.0 ? PartState::Finished : PartState::Running;
    p.action->update(float(local));
}

Sequence* Sequence::clone() const { return create(clonesOf(m_parts)); }

// Reverses both the order and each part. One part without a reverse makes the whole result null,
// since leaving it out would change what is played.
Sequence* Sequence::reverse() const {
    std::vector<FiniteTimeAction*> reversed;
    reversed.reserve(m_parts.size());
    for (auto it = m_parts.rbegin(); it != m_parts.rend(); ++it) {
        FiniteTimeAction* r = it->action->reverse();
        if (!r) {
            log("Actions: a sequence part has no reverse; the sequence has none");
            return nullptr;
        }
        reversed.push_back(r);
    }
    return create(reversed);
}

// --- spawn -------------------------------------------------------------------------------

Spawn* Spawn::create(std::initializer_list<FiniteTimeAction*> actions) {
    return create(std::vector<FiniteTimeAction*>(actions));
}

Spawn* Spawn::create(const std::vector<FiniteTimeAction*>& actions) {
    auto* s = new Spawn();
    return autoreleasedIfInit(s, s->initWithActions(withoutNulls(actions, "spawn")));
}

Spawn* Spawn::createWithTwoActions(FiniteTimeAction* first, FiniteTimeAction* second) {
    return create({first, second});
}

bool Spawn::initWithActions(const std::vector<FiniteTimeAction*>& actions) {
    if (actions.empty()) return false;
    for (FiniteTimeAction* a : actions) {
        Part part;
        part.action = a;
        part.duration = double(a->getDuration());
        // The longest part sets the length: parts of 1 and 3 seconds give a total of 3.
        m_total = std::max(m_total, part.duration);
        m_parts.push_back(std::move(part));
    }
    initWithDuration(float(m_total));
    return true;
}

void Spawn::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    for (Part& p : m_parts) {
        p.fired = false;
        // All parts start before the first update, so each reads its start values from the node as
        // it was before the spawn changed it.
        if (target) p.action->startWithTarget(target);
    }
}

void Spawn::stop() {
    for (Part& p : m_parts)
        if (p.action->getTarget()) p.action->stop();
    ActionInterval::stop();
}

void Spawn::step(float dt) {
    m_elapsed += dt;
    seek(stepTime(m_elapsed, m_duration, m_total));
}

void Spawn::update(float t) { seek(t == 1.f ? m_total : double(t) * m_total); }

// Gives each part its own progress for the same time. With parts of 1 and 3 seconds, time 1.5 puts
// the first at 1 and the second at 0.5. A part that has ended is still updated with 1 on each call
// until the spawn is over.
void Spawn::seek(double time) {
    if (!m_target) return;
    const bool inRange = time >= 0.0 && time <= m_total;
    for (Part& p : m_parts) {
        if (p.duration <= 0.0) {
            // seek() runs every frame, and this flag limits an instant part to one firing per
            // start. It is set before the update for the case that the callback leads back here.
            if (!p.fired) {
                p.fired = true;
                p.action->update(1.f);
            }
        } else {
            // Before time 0 this stays negative, so all timed parts swing back together under an
            // easing.
            double local = time / p.duration;
            if (inRange) {
                local = time + kTimeEpsilon >= p.duration ? 1.0 : std::clamp(local, 0.0, 1.0);
            } else if (time > m_total && p.duration < m_total) {
                local = 1.0;  // shorter parts hold their end while the longest overshoots
            }
            p.action->update(float(local));
        }
        if (!m_target) return;
    }
}

Spawn* Spawn::clone() const { return create(clonesOf(m_parts)); }

Spawn* Spawn::reverse() const {
    std::vector<FiniteTimeAction*> reversed;
    reversed.reserve(m_parts.size());
    // Order is kept, as the parts run side by side. A short part also runs at the beginning of the
    // reverse, not at its end.
    for (const Part& p : m_parts) {
        FiniteTimeAction* r = p.action->reverse();
        if (!r) {
            log("Actions: a spawn part has no reverse; the spawn has none");
            return nullptr;
        }
        reversed.push_back(r);
    }
    return create(reversed);
}

// --- repeat ------------------------------------------------------------------------------

Repeat* Repeat::create(FiniteTimeAction* action, unsigned int times) {
    if (!action) {
        log("Actions: repeat of a null action");
        return nullptr;
    }
    auto* r = new Repeat();
    r->m_inner = action;
    r->m_times = times;
    // Multiplied in double and kept beside the float duration, for the same reason as in Sequence:
    // 3 rounds of 0.5 seconds make 1.5.
    r->m_total = double(action->getDuration()) * double(times);
    r->initWithDuration(float(r->m_total));
    return autoreleased(r);
}

void Repeat::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    m_round = 0;
    m_innerRunning = false;
    // With 0 times the inner action is not started, and the duration of 0 makes the repeat done at
    // once.
    if (target && m_times > 0) {
        m_inner->startWithTarget(target);
        m_innerRunning = true;
    }
}

void Repeat::stop() {
    if (m_innerRunning && m_inner->getTarget()) m_inner->stop();
    m_innerRunning = false;
    ActionInterval::stop();
}

void Repeat::step(float dt) {
    m_elapsed += dt;
    seek(stepTime(m_elapsed, m_duration, m_total));
}

void Repeat::update(float t) { seek(t == 1.f ? m_total : double(t) * m_total); }

void Repeat::seek(double time) {
    // m_round gets as far as m_times just for rounds of no length, which have then all been run;
    // later calls must not run them again.
    if (!m_target || m_times == 0 || m_round >= m_times) return;
    const double d = double(m_inner->getDuration());

    // The round `time` falls in. The last round is never closed here, so an
    // easing may carry it past its end; stop() closes it.
    unsigned int round = m_times - 1;
    // These defaults serve rounds of no length: the loop below runs all but the last, and the
    // final update gives that one progress 1.
    double local = 1.0;
    if (d > 0.0) {
        const double rounds = time / d;
        // The tolerance is converted from time to rounds. With rounds of 0.5 and time 1.2 this
        // gives 2.4 rounds, so round 2 at progress 0.4; a time a hair under 1.0 already counts as
        // round 2.
        const double whole = std::floor(rounds + kTimeEpsilon / d);
        // Limit the value before the cast, as converting a negative or too large double to
        // unsigned is undefined.
        round = whole <= 0.0 ? 0u : (whole >= double(m_times - 1) ? m_times - 1 : static_cast<unsigned int>(whole));
        local = rounds - double(round);
        if (time >= 0.0 && time <= m_total) {
            if (time + kTimeEpsilon >= double(round + 1) * d) {
                local = 1.0;
            } else if (time < double(round) * d + kTimeEpsilon) {
                local = 0.0;
            } else {
                local = std::clamp(local, 0.0, 1.0);
            }
        }
    }
    if (round < m_round) {  // a closed round does not reopen
        round = m_round;
        // When an easing swings back over a round boundary, the open round waits at its start
        // until time catches up.
        local = 0.0;
    }

    // Runs each skipped round to its exact end, so a long frame loses none of them. Stopping and
    // starting again makes the inner action read new start values, which is how a repeated move-by
    // keeps travelling.
    while (m_round < round) {
        if (!m_innerRunning) m_inner->startWithTarget(m_target);
        m_innerRunning = true;
        m_inner->update(1.f);
        if (!m_target) return;
        m_inner->stop();
        m_innerRunning = false;
        ++m_round;
    }
    if (!m_innerRunning) m_inner->startWithTarget(m_target);
    m_innerRunning = true;
    if (d <= 0.0) m_round = m_times;  // rounds of no length all happen now
    m_inner->update(float(local));
}

Repeat* Repeat::clone() const { return create(m_inner->clone(), m_times); }

Repeat* Repeat::reverse() const {
    FiniteTimeAction* r = m_inner->reverse();
    if (!r) {
        log("Actions: a repeated action has no reverse; the repeat has none");
        return nullptr;
    }
    return create(r, m_times);
}

// --- repeat forever ----------------------------------------------------------------------

RepeatForever* RepeatForever::create(ActionInterval* action) {
    if (!action) {
        log("Actions: repeat-forever of a null action");
        return nullptr;
    }
    auto* r = new RepeatForever();
    r->m_inner = action;
    return autoreleased(r);
}

void RepeatForever::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (target) m_inner->startWithTarget(target);
}

void RepeatForever::stop() {
    if (m_inner->getTarget()) m_inner->stop();
    ActionInterval::stop();
}

// Runs the inner action on its own clock and starts it again whenever it is done. With a round of
// 1 second at 0.9 and a frame of 0.3, the inner clock reaches 1.2, the round ends, and the next
// one opens at 0.2.
void RepeatForever::step(float dt) {
    if (!m_target) return;
    m_elapsed += dt;
    m_inner->step(dt);
    for (int round = 1; m_target && m_inner->isDone(); ++round) {
        // What the frame ran past the end of this round (a hair below zero
        // when the round ended within the time tolerance) opens the next.
        const double extra = m_inner->getElapsed() - double(m_inner->getDuration());
        m_inner->stop();
        m_inner->startWithTarget(m_target);
        // An inner action of no length is done straight after each start, so it gets one round per
        // frame. Past the round limit the remaining time is dropped, which bounds the work one
        // very long frame can cause.
        if (m_inner->getDuration() <= 0.f || round >= kMaxRoundsPerStep) break;
        m_inner->setElapsed(extra);
        // Adds no time; it applies the state for the clock value just set, so the node shows the
        // new round in this frame.
        m_inner->step(0.f);
    }
}

void RepeatForever::update(float t) {
    if (m_target) m_inner->update(t);
}

RepeatForever* RepeatForever::clone() const { return create(m_inner->clone()); }

RepeatForever* RepeatForever::reverse() const {
    FiniteTimeAction* r = m_inner->reverse();
    auto* interval = dynamic_cast<ActionInterval*>(r);
    // The cast gives null both for a missing reverse and for one that is not an interval, so this
    // test covers the two cases.
    if (!interval) {
        log("Actions: a repeated-forever action has no reverse; the repeat has none");
        return nullptr;
    }
    return create(interval);
}

// --- instant actions -----------------------------------------------------------------------

Show* Show::create() { return autoreleased(new Show()); }
void Show::update(float) {
    if (m_target) m_target->setVisible(true);
}
Show* Show::clone() const { return create(); }
FiniteTimeAction* Show::reverse() const { return Hide::create(); }

Hide* Hide::create() { return autoreleased(new Hide()); }
void Hide::update(float) {
    if (m_target) m_target->setVisible(false);
}
Hide* Hide::clone() const { return create(); }
FiniteTimeAction* Hide::reverse() const { return Show::create(); }

ToggleVisibility* ToggleVisibility::create() { return autoreleased(new ToggleVisibility()); }
void ToggleVisibility::update(float) {
    if (m_target) m_target->setVisible(!m_target->isVisible());
}
ToggleVisibility* ToggleVisibility::clone() const { return create(); }
// Toggling twice restores the first state, so the action is its own reverse.
ToggleVisibility* ToggleVisibility::reverse() const { return create(); }

Place* Place::create(Vec2 position) {
    auto* a = new Place();
    a->m_position = position;
    return autoreleased(a);
}
void Place::update(float) {
    if (m_target) m_target->setPosition(m_position);
}
Place* Place::clone() const { return create(m_position); }

RemoveSelf* RemoveSelf::create() { return autoreleased(new RemoveSelf()); }
void RemoveSelf::update(float) {
    // Cleanup stops this action (m_target goes null) while we are in here;
    // the action manager keeps both the node and us alive until the frame ends.
    if (Node* node = m_target) node->removeFromParentAndCleanup(true);
}
RemoveSelf* RemoveSelf::clone() const { return create(); }

// --- call-function actions -------------------------------------------------------------------

CallFunc* CallFunc::create(Ref* target, CallFn fn) {
    // A member function needs an object to be called on, so either one missing means there is no
    // action. The caller gets null, and Sequence and Spawn leave such an entry out with a log
    // line.
    if (!target || !fn) {
        log("Actions: call-function needs a target and a function");
        return nullptr;
    }
    auto* a = new CallFunc();
    a->m_callTarget = target;
    a->m_fn = fn;
    return autoreleased(a);
}

CallFunc* CallFunc::create(Function fn) {
    if (!fn) {
        log("Actions: call-function needs a function");
        return nullptr;
    }
    auto* a = new CallFunc();
    a->m_function = std::move(fn);
    return autoreleased(a);
}

void CallFunc::update(float) {
    // The callback may stop or drop this action; stay alive until it returns.
    RefPtr<CallFunc> self(this);
    execute();
}

void CallFunc::execute() {
    // The two create functions each fill one form, either the function object or the target with
    // its member function, so one branch applies per action.
    if (m_function) {
        m_function();
    } else if (m_callTarget && m_fn) {
        (m_callTarget.get()->*m_fn)();
    }
}

// Copies whichever form this action was made with; the callback and its target are shared with the
// original.
CallFunc* CallFunc::clone() const { return m_function ? create(m_function) : create(m_callTarget.get(), m_fn); }

// A call has no opposite, so the reverse makes the same call. Returning a copy and not null keeps
// sequences that contain calls reversible.
CallFunc* CallFunc::reverse() const { return clone(); }

CallFuncN* CallFuncN::create(Ref* target, CallNodeFn fn) {
    if (!target || !fn) {
        log("Actions: call-function-node needs a target and a function");
        return nullptr;
    }
    auto* a = new CallFuncN();
    a->m_callTarget = target;
    a->m_nodeFn = fn;
    return autoreleased(a);
}

void CallFuncN::execute() {
    // Without a node (never run) there is nothing to hand the callback.
    if (m_target) (m_callTarget.get()->*m_nodeFn)(m_target);
}

// Only the callback is copied. The node comes from whichever target the copy is later started on.
CallFuncN* CallFuncN::clone() const { return create(m_callTarget.get(), m_nodeFn); }
CallFuncN* CallFuncN::reverse() const { return clone(); }

CallFuncND* CallFuncND::create(Ref* target, CallNodeDataFn fn, void* data) {
    if (!target || !fn) {
        log("Actions: call-function-node-data needs a target and a function");
        return nullptr;
    }
    auto* a = new CallFuncND();
    a->m_callTarget = target;
    a->m_dataFn = fn;
    // The pointer is stored as given and handed to the callback, and clones pass on the same
    // pointer. What it points to has to stay valid for as long as this action or a copy may run.
    a->m_data = data;
    return autoreleased(a);
}

void CallFuncND::execute() {
    if (m_target) (m_callTarget.get()->*m_dataFn)(m_target, m_data);
}

CallFuncND* CallFuncND::clone() const { return create(m_callTarget.get(), m_dataFn, m_data); }
CallFuncND* CallFuncND::reverse() const { return clone(); }

CallFuncO* CallFuncO::create(Ref* target, CallObjectFn fn, Ref* object) {
    if (!target || !fn) {
        log("Actions: call-function-object needs a target and a function");
        return nullptr;
    }
    auto* a = new CallFuncO();
    a->m_callTarget = target;
    a->m_objectFn = fn;
    // A null object is accepted without a log line and reaches the callback as null.
    a->m_object = object;
    return autoreleased(a);
}

// Needs no m_target test as in CallFuncN, because the callback receives the stored object and not
// the node.
void CallFuncO::execute() { (m_callTarget.get()->*m_objectFn)(m_object.get()); }

CallFuncO* CallFuncO::clone() const { return create(m_callTarget.get(), m_objectFn, m_object.get()); }
CallFuncO* CallFuncO::reverse() const { return clone(); }

}  // namespace engine

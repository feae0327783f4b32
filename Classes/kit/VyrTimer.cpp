/*
 * Carries out the timer requests of the header's templates, and the per-frame and pause calls, by
 * handing them to the node itself.
 */
#include "kit/VyrTimer.h"

namespace tavolin {

// Does not test for null: the templates call this only after checked() has accepted the node.
void VyrTimer::schedule(engine::Node* node, engine::TimerFn fn, float interval, unsigned int repeat, float delay) {
    node->schedule(fn, interval, repeat, delay);
}

void VyrTimer::scheduleOnce(engine::Node* node, engine::TimerFn fn, float delay) { node->scheduleOnce(fn, delay); }

void VyrTimer::VyrUnscheduleAllSelectors(engine::Node* node) {
    if (node) node->unscheduleAllSelectors();
}

void VyrTimer::VyrScheduleUpdate(engine::Node* node) {
    if (node) node->scheduleUpdate();
}

void VyrTimer::VyrUnscheduleUpdate(engine::Node* node) {
    if (node) node->unscheduleUpdate();
}

// Runs update() immediately in the caller, whether or not the node is scheduled.
void VyrTimer::VyrUpdate(engine::Node* node, float dt) {
    if (node) node->update(dt);
}

void VyrTimer::VyrPauseSchedulerAndActions(engine::Node* node) {
    if (node) node->pauseSchedulerAndActions();
}

void VyrTimer::VyrResumeSchedulerAndActions(engine::Node* node) {
    if (node) node->resumeSchedulerAndActions();
}

}  // namespace tavolin

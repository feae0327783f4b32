/*
 * Records a touch's current and previous points; the first call makes them equal, so movement
 * starts at zero.
 */
#include "engine/Touch.h"

namespace engine {

void Touch::setTouchInfo(int id, Vec2 viewLocation, Vec2 designLocation, bool first) {
    m_id = id;
    if (first) {
        m_start = m_previous = m_location = designLocation;
        m_viewPrevious = m_viewLocation = viewLocation;
        return;
    }
    m_previous = m_location;
    m_viewPrevious = m_viewLocation;
    m_location = designLocation;
    m_viewLocation = viewLocation;
}

}  // namespace engine

/*
 * Holds the item's non-recursive mutex during update(), so update() must not call updateNow().
 */
#include "util/updatethreaditem.h"

UpdateThreadItem::~UpdateThreadItem() = default;

bool UpdateThreadItem::updateNow()
{
    QMutexLocker lock(&m_mutex);
    return update();
}

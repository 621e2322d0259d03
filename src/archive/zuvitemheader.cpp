/*
 * Emits clicked() for a press of any mouse button, once the base class has handled it.
 */
#include "archive/zuvitemheader.h"

namespace Zuv {

ZuvItemHeader::ZuvItemHeader(QWidget *parent) : QFrame(parent) {}

void ZuvItemHeader::mousePressEvent(QMouseEvent *event)
{
    QFrame::mousePressEvent(event);
    emit clicked();
}

} // namespace Zuv

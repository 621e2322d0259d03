/*
 * Turns mouse presses and double clicks into signals, then lets QFrame handle them.
 */
#include "browser/searchitemheader.h"

void SearchItemHeader::mousePressEvent(QMouseEvent *event)
{
    emit clicked();
    QFrame::mousePressEvent(event);
}

void SearchItemHeader::mouseDoubleClickEvent(QMouseEvent *event)
{
    emit doubleClicked();
    QFrame::mouseDoubleClickEvent(event);
}

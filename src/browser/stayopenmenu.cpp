#include "browser/stayopenmenu.h"

#include <QMouseEvent>

StayOpenMenu::StayOpenMenu(QWidget *parent)
    : QMenu(parent)
{
}

void StayOpenMenu::mouseReleaseEvent(QMouseEvent *event)
{
    QAction *action = activeAction();
    if (action && action->isEnabled() && action->isCheckable()) {
        action->trigger();
        return;
    }
    QMenu::mouseReleaseEvent(event);
}

#include "widgets/shortcutactions.h"

#include <QAtomicPointer>
#include <QDebug>

namespace {
QAtomicPointer<ShortCutActions> registered;
}

ShortCutActions *ShortCutActions::instance() { return registered.loadAcquire(); }

void ShortCutActions::setInstance(ShortCutActions *actions) { registered.storeRelease(actions); }

QAction *ShortCutActions::find(const QString &key)
{
    ShortCutActions *actions = instance();
    QAction *action = actions ? actions->action(key) : nullptr;
    if (!action)
        qWarning() << "Could not find a shortcut defined for " << key;
    return action;
}

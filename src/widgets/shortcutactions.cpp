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
    // The registry warns of a key it does not hold itself.
    if (ShortCutActions *actions = instance())
        return actions->action(key);
    qWarning() << "ShortCutActions::find: no shortcut registry for" << key;
    return nullptr;
}

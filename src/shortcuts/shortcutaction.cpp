#include "shortcuts/shortcutaction.h"

ShortCutAction::ShortCutAction(const QList<QKeySequence> &defaults, QAction *action)
    : action(action), keySequences(defaults), defaultKeySequences(defaults)
{
}

QList<QKeySequence> ShortCutAction::usedKeySequences() const
{
    QList<QKeySequence> used;
    for (const QKeySequence &sequence : keySequences) {
        if (!sequence.isEmpty())
            used.append(sequence);
    }
    return used;
}

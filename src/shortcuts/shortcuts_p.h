#pragma once

#include "shortcuts/shortcutaction.h"

#include <QIcon>
#include <QObject>
#include <QSet>

class ShortCuts;

//! The registry's records, in registration order, and the parent of their actions.
class ShortCuts::ShortCutsPrivate : public QObject
{
    Q_OBJECT

public:
    explicit ShortCutsPrivate(ShortCuts *owner);

    QAction *addShortCut(const QString &key, const QString &title, const QString &description, const QIcon &icon,
                         bool editable, const QList<QKeySequence> &defaultKeySequences);
    QAction *addShortCut(const QString &key, const QString &title, const QString &description, const QIcon &icon,
                         bool editable, const QKeySequence &first);
    QAction *addShortCut(const QString &key, const QString &title, const QString &description, const QIcon &icon,
                         bool editable, const QKeySequence &first, const QKeySequence &second);
    void save(const ShortCutAction &record);

    int indexOf(const QString &key) const;
    //! \a sequences without the empty ones and those that a command other than
    //! \a key holds; each refusal is warned about.
    QList<QKeySequence> withoutClashes(const QString &key, const QList<QKeySequence> &sequences) const;
    //! The user's stored key sequences of \a key; false when the defaults apply.
    bool storedOverride(const QString &key, QList<QKeySequence> *sequences) const;

    QList<ShortCutAction> records;
    //! Keys asked for that no record holds: each is warned about once a run,
    //! since callers ask again at every clip they open.
    QSet<QString> warnedUnknown;

private:
    void registerDefaults();
};

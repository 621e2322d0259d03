#pragma once

#include "shortcuts/shortcutaction.h"

#include <QMap>
#include <QObject>

class KelmToolbar;

//! The settings dialog's editable copy of every shortcut command, keyed by
//! command key, with the shortcuts toolbar it edits. Editors change only this
//! copy; apply() writes it back into the registry and the toolbar.
class ShortCutsSandbox : public QObject
{
    Q_OBJECT

public:
    ShortCutsSandbox(KelmToolbar *toolbar, QObject *parent);
    ~ShortCutsSandbox() override;

    const ShortCutAction &find(const QString &key) const;
    //! The first record in key order holding the sequence (defaults do not count).
    const ShortCutAction &findByKeySequence(const QKeySequence &keySequence) const;
    void addShortCut(const ShortCutAction &record);
    void removeShortCut(const QString &key);
    //! Puts \a records in place of every record below \a group ("group/..."),
    //! announcing the change once.
    void replaceGroup(const QString &group, const QList<ShortCutAction> &records);
    //! All records in key order.
    QList<ShortCutAction> shortCuts() const { return m_records.values(); }
    //! Puts every record back to its default key sequences and off the toolbar
    //! (emits nothing).
    void resetToDefaults();
    //! Says which of the command's stored key sequences it was refused (another
    //! command held them when it registered) and who holds them now; empty when
    //! none was.
    QString refusalNote(const QString &key) const;
    void apply();

    //! The group of the predefined markers' commands: kept reserved and off the
    //! toolbar whatever an editor's copy says.
    static QString predefinedMarkersGroup();

signals:
    void shortCutsChanged();

private:
    QMap<QString, ShortCutAction> m_records;
    ShortCutAction m_empty;
    KelmToolbar *m_toolbar;
};

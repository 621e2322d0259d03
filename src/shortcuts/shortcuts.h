#pragma once

#include "shortcuts/shortcutaction.h"
#include "widgets/shortcutactions.h"
#include "widgets/shortcuttoolbarstore.h"

#include <QIcon>
#include <QObject>

//! The process-wide registry of keyboard commands. It owns one QAction per
//! command, applies the user's stored key sequences when a command registers,
//! stores them again when they change, and keeps the stored action list of each
//! shortcuts toolbar. No key sequence is ever held by two commands: Qt fires
//! neither action of an ambiguous shortcut, so a sequence that an earlier command
//! holds is refused (with a warning) wherever it would be given to another one.
//! A stored override refused that way as a whole leaves the command its default
//! key sequences, and the record names what was refused so that the shortcut
//! editor can show the clash.
class ShortCuts : public QObject, public ShortCutActions, public ShortCutToolbarStore
{
    Q_OBJECT

public:
    //! The registry, made on first use with the default commands registered.
    static ShortCuts *instance();

    //! Null with a warning when no command has the key.
    QAction *action(const QString &key) override;
    //! Registers a further command with a one-element default list. A key that is
    //! registered already keeps its first action: false, nothing changes.
    bool addShortCut(const QString &key, const QString &title, const QString &description, const QIcon &icon,
                     const QKeySequence &defaultKeySequence);
    //! An icon of up to three resource images (normal, pointer over, selected).
    static QIcon icon(const QString &activeImage, const QString &normalImage, const QString &selectedImage);

    QList<ShortCutAction> shortCuts() const;
    ShortCutAction shortCut(const QString &key) const;
    ShortCutAction shortCut(QAction *action) const;
    //! The command holding \a sequence; the empty record when none does.
    ShortCutAction holderOf(const QKeySequence &sequence) const;
    //! Changes a registered command; key sequences that another command holds are
    //! refused with a warning, the others are taken and stored.
    void setShortCut(const QString &key, const QString &title, const QString &description, const QIcon &icon,
                     const QList<QKeySequence> &keySequences);
    void removeShortCut(const QString &key);
    //! The user has settled the refusal of \a key's stored key sequences without
    //! changing its current ones: those are stored in place of the refused ones.
    void dropRefusedKeySequences(const QString &key);
    void setReserved(const QString &key, bool reserved);
    void setToolbarAllowed(const QString &key, bool allowed);

    QList<ShortCutAction> toolbarShortCuts(int toolbarId) const;
    void addToToolbar(int toolbarId, const QString &key) override;
    void removeFromToolbar(int toolbarId, const QString &key);
    void clearToolbar(int toolbarId) override;
    QString keyForAction(QAction *action) const override;

    static int commandModifier();
    //! The key sequences of a stored override: false when the value is no list
    //! (the defaults apply); items that name no key sequence are left out.
    static bool parseOverride(const QVariant &stored, QList<QKeySequence> *sequences);

private:
    ShortCuts();
    ~ShortCuts() override;

public:
    class ShortCutsPrivate;

private:
    ShortCutsPrivate *d;
};

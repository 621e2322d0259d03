#pragma once

#include <QKeySequence>
#include <QList>
#include <QString>

class QAction;

//! One registered keyboard command: its key ("group/name"), texts, flags and key
//! sequences. Copies share the action; two records are one command when their
//! keys are equal.
class ShortCutAction
{
public:
    ShortCutAction() = default;
    ShortCutAction(const QList<QKeySequence> &defaults, QAction *action);

    bool isValid() const { return !key.isEmpty() && action; }
    bool operator==(const ShortCutAction &other) const { return key == other.key; }
    bool operator!=(const ShortCutAction &other) const { return !(*this == other); }
    void setKeySequences(const QList<QKeySequence> &sequences) { keySequences = sequences; }
    //! The key sequences that are not empty.
    QList<QKeySequence> usedKeySequences() const;

    QString key;
    QString title;
    QString description;
    //! False: the key sequences are reserved; no editor changes them or gives them away.
    bool editable = true;
    bool toolbarAllowed = true;
    //! Only meaningful in a sandbox's copy: shown on the toolbar being edited.
    bool onToolbar = false;
    QAction *action = nullptr;
    QList<QKeySequence> keySequences;
    QList<QKeySequence> defaultKeySequences;
    //! The user's stored key sequences that another command already held when
    //! this one registered. They stay stored until the user chooses again; when
    //! none of the stored ones was free the command kept its defaults.
    QList<QKeySequence> refusedKeySequences;
};

#pragma once

#include <QString>

class QAction;

//! The actions of the shortcut registry by key, for panels that sit below it:
//! the registry implements this and registers itself at start-up. Until one is
//! registered no action is known.
class ShortCutActions
{
public:
    virtual ~ShortCutActions() = default;
    //! The registered action of the key with its current shortcuts; null when
    //! the key has none.
    virtual QAction *action(const QString &key) = 0;

    static ShortCutActions *instance();
    static void setInstance(ShortCutActions *actions);
    //! The registered instance's action, or null when there is no instance
    //! (with a warning) or no such key (the registry warns).
    static QAction *find(const QString &key);
};

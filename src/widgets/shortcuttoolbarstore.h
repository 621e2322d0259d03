#pragma once

#include <QString>

class QAction;

//! Where the shortcut toolbar keeps its group of actions: the shortcut registry
//! implements it and registers itself. Until one is registered nothing is stored.
class ShortCutToolbarStore
{
public:
    virtual ~ShortCutToolbarStore() = default;
    //! Removes the stored list of the toolbar.
    virtual void clearToolbar(int toolbarId) = 0;
    //! Appends the shortcut's key to the toolbar's stored list.
    virtual void addToToolbar(int toolbarId, const QString &key) = 0;
    //! The key of the valid shortcut record owning the action; empty when none.
    virtual QString keyForAction(QAction *action) const = 0;

    static ShortCutToolbarStore *instance();
    static void setInstance(ShortCutToolbarStore *store);
};

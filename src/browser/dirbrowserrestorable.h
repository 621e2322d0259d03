#pragma once

#include "browser/dirbrowserbase.h"

#include <QStringList>

//! The folder browser that reopens a set of expanded folders, one after the
//! other as the file system model loads them, then selects a folder.
class DirBrowserRestorable : public DirBrowserBase
{
    Q_OBJECT

public:
    using DirBrowserBase::DirBrowserBase;

    //! Expands \a expanded (as they load) and then selects \a selected.
    void restore(const QStringList &expanded, const QString &selected);
    QStringList pendingFolders() const { return m_toExpand; }

public slots:
    void setExpandedFolder(QString dir);

private:
    QStringList m_toExpand;
    QString m_toSelect;
};

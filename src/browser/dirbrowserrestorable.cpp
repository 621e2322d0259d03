/*
 * Reopens folders as a chain: restore starts with the first, and setExpandedFolder expands one,
 * strikes it off m_toExpand and asks for the next, until the list is empty and the selection is
 * made.
 */
#include "browser/dirbrowserrestorable.h"

#include "widgets/highlightedtreeview.h"

#include <QDir>
#include <QFileSystemModel>

void DirBrowserRestorable::restore(const QStringList &expanded, const QString &selected)
{
    m_toExpand.clear();
    for (const QString &folder : expanded)
        m_toExpand << QDir(folder).absolutePath();
    m_toSelect = selected;
    if (m_toExpand.isEmpty()) {
        if (!m_toSelect.isEmpty())
            selectFolder(m_toSelect);
        return;
    }
    // A second restore before the first has ended must not connect the slot twice.
    connect(m_model, &QFileSystemModel::directoryLoaded, this, &DirBrowserRestorable::setExpandedFolder,
            Qt::UniqueConnection);
    const QModelIndex first = m_model->index(m_toExpand.first());
    // A folder already loaded sends no directoryLoaded, so the slot is called directly.
    if (m_model->canFetchMore(first))
        m_model->fetchMore(first);
    else
        setExpandedFolder(m_toExpand.first());
}

void DirBrowserRestorable::setExpandedFolder(QString dir)
{
    // Brought to the form restore stored, so that removeAll finds it, duplicates included.
    dir = QDir(dir).absolutePath();
    m_tree->expand(m_model->index(dir));
    m_toExpand.removeAll(dir);
    if (m_toExpand.isEmpty()) {
        // Folders the user opens later must not run this slot.
        disconnect(m_model, &QFileSystemModel::directoryLoaded, this, &DirBrowserRestorable::setExpandedFolder);
        if (!m_toSelect.isEmpty())
            selectFolder(m_toSelect);
        return;
    }
    const QModelIndex next = m_model->index(m_toExpand.first());
    if (m_model->canFetchMore(next))
        m_model->fetchMore(next);
    else
        setExpandedFolder(m_toExpand.first());
}

/*
 * Remembers the last activated row and draws it with an extra style state. The index is
 * persistent, so it follows its row when others are inserted or removed.
 */
#include "widgets/highlightedtreeview.h"

HighlightedTreeView::HighlightedTreeView(QWidget *parent)
    : QTreeView(parent)
{
    connect(this, &QTreeView::activated, this, &HighlightedTreeView::highlightRow);
}

void HighlightedTreeView::highlightRow(const QModelIndex &index)
{
    const QModelIndex old = m_highlighted;
    m_highlighted = index;
    if (old.isValid())
        dataChanged(old, old);
    if (index.isValid())
        dataChanged(index, index);
}

void HighlightedTreeView::drawRow(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem copy = option;
    // Comparing the siblings in column 0 makes a match whichever column was activated.
    if (m_highlighted.isValid() && index.sibling(index.row(), 0) == m_highlighted.sibling(m_highlighted.row(), 0))
        copy.state |= QStyle::State_ReadOnly;
    QTreeView::drawRow(painter, copy, index);
}

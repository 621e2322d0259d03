/*
 * Shows the tiles as a wrapping icon list and decides what a double click edits. mousePressEvent()
 * notes whether the press hit the picture, and edit() later uses that note to choose between the
 * imageEditTriggered() signal and the inline name editor.
 */
#include "widgets/iconpanelview.h"

#include "widgets/iconpanelitemdelegate.h"

#include <QMouseEvent>

IconPanelView::IconPanelView(QWidget *parent)
    : QListView(parent)
    , m_delegate(new IconPanelItemDelegate(this))
{
    setItemDelegate(m_delegate);
    setViewMode(QListView::IconMode);
    setUniformItemSizes(true);
    setWrapping(true);
    setSelectionMode(QAbstractItemView::NoSelection);
    setTextElideMode(Qt::ElideMiddle);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
}

void IconPanelView::setEditable(bool editable)
{
    m_editable = editable;
    const Qt::ScrollBarPolicy bars = editable ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff;
    setHorizontalScrollBarPolicy(bars);
    setVerticalScrollBarPolicy(bars);
    setEditTriggers(editable ? QAbstractItemView::DoubleClicked : QAbstractItemView::NoEditTriggers);
    setSelectionMode(editable ? QAbstractItemView::SingleSelection : QAbstractItemView::NoSelection);
}

// The note is taken before the base class runs, since its handler may itself call edit(). With an
// icon height of 90, offsets 0 to 89 count as picture.
void IconPanelView::mousePressEvent(QMouseEvent *event)
{
    m_imageHit = false;
    const QModelIndex index = indexAt(event->pos());
    if (index.isValid() && event->pos().y() - visualRect(index).top() < iconSize().height())
        m_imageHit = true;
    QListView::mousePressEvent(event);
}

bool IconPanelView::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    if (m_editable && (editTriggers() & trigger) && m_imageHit) {
        emit imageEditTriggered(index);
        return false;
    }
    // Calls without a matching trigger also pass through here and can reach the delegate.
    return QListView::edit(index, trigger, event);
}

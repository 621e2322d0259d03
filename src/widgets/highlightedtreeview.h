#pragma once

#include <QPersistentModelIndex>
#include <QTreeView>

//! A tree view that keeps the last activated row highlighted. The row is drawn
//! with the read-only state, which the application style paints as the highlight.
class HighlightedTreeView : public QTreeView
{
    Q_OBJECT

public:
    explicit HighlightedTreeView(QWidget *parent = nullptr);

    QModelIndex highlightedIndex() const { return m_highlighted; }

public slots:
    void highlightRow(const QModelIndex &index);

protected:
    void drawRow(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    QPersistentModelIndex m_highlighted;
};

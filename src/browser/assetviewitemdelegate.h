#pragma once

#include "media/aspectratio.h"

#include <QStyledItemDelegate>

class QTextLayout;

//! Paints the asset view's list cells in icon and list mode: the thumbnail with
//! its status icons, and the item's text under or beside it.
class AssetViewItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    //! Status bit of an entry whose clip has a parent clip: painted as a range.
    static constexpr int ParentClipStatus = 64;

    explicit AssetViewItemDelegate(QObject *parent = nullptr);
    ~AssetViewItemDelegate() override;

    void setAspectRatio(const Media::AspectRatio &ratio) { m_aspectRatio = ratio; }
    Media::AspectRatio aspectRatio() const { return m_aspectRatio; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    //! Paints the option's text into the rectangle, eliding each line on its own
    //! when the whole does not fit: the item text painter every delegate shares
    //! (ItemPainting::paintText).
    static void paintText(QPainter *painter, const QStyleOptionViewItem &option, const QRect &rect);
    //! Lays the text out in lines of the width; the largest line width and the
    //! total height.
    static QSizeF layoutText(QTextLayout &layout, int width);

    //! The rectangles of a cell: where the thumbnail and the text go.
    static QRect thumbnailRect(const QStyleOptionViewItem &option);
    static QRect textRect(const QStyleOptionViewItem &option);

private:
    Media::AspectRatio m_aspectRatio;
};

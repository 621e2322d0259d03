/*
 * Turns the roles of a model index into one painted cell: paint draws the style's item panel
 * first, then the thumbnail with its icons, then the text, leaving the last two to ItemPainting.
 * thumbnailRect and textRect split the cell for paint, and sizeHint answers with the matching
 * size, so the geometry in these three has to change together. The aspect ratio is the one piece
 * of state kept between calls.
 */
#include "browser/assetviewitemdelegate.h"
#include "browser/mediametadatamodel.h"

#include "widgets/itempainting.h"
#include "widgets/itemtextpainting.h"

#include <QApplication>
#include <QPainter>

AssetViewItemDelegate::AssetViewItemDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
    , m_aspectRatio(-1, -1, Media::AspectRatio::DisplayAspectRatio)
{
}

AssetViewItemDelegate::~AssetViewItemDelegate() = default;

QRect AssetViewItemDelegate::thumbnailRect(const QStyleOptionViewItem &option)
{
    return QRect(option.rect.topLeft(), option.decorationSize);
}

QRect AssetViewItemDelegate::textRect(const QStyleOptionViewItem &option)
{
    const QRect r = option.rect;
    const QSize d = option.decorationSize;
    // With the decoration on the left, the text takes what remains of the row: a cell 300 wide
    // with a 100 wide decoration leaves 200, starting at x + 100.
    if (option.decorationPosition == QStyleOptionViewItem::Left)
        return QRect(r.x() + d.width(), r.y(), r.width() - d.width(), r.height());
    // Below the thumbnail the text is as wide as the decoration, not the cell. A font height of 16
    // gives 28 here, of which 20 remain after paint's inset of 4 at top and bottom.
    return QRect(r.x(), r.y() + d.height(), d.width(), option.fontMetrics.height() + 12);
}

void AssetViewItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                  const QModelIndex &index) const
{
    if (!index.isValid())
        return;
    QStyleOptionViewItem opt = option;
    if (const auto *viewOption = qstyleoption_cast<const QStyleOptionViewItem *>(&option)) {
        Q_UNUSED(viewOption)
        initStyleOption(&opt, index);
        QStyle *style = option.widget ? option.widget->style() : QApplication::style();
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, option.widget);
    }
    // The pen set for the text must not reach the next cell, so the painter's state is saved here
    // and restored at the end.
    painter->save();
    // The rectangles come from the option as the view laid it out, not from the
    // filled copy: the copy's decoration size is the pixmap's own.
    const QRect thumbnail = thumbnailRect(option);
    const QRect text = textRect(option);

    const QPixmap pixmap = qvariant_cast<QPixmap>(index.data(Qt::DecorationRole));
    const int status = index.data(MediaMetaDataModel::StatusFlagsRole).toInt();
    const QColor colour = qvariant_cast<QColor>(index.data(MediaMetaDataModel::ColorRole));
    const bool logEntry = index.data(MediaMetaDataModel::HasLogEntryRole).toBool();
    const QString fileType = index.data(MediaMetaDataModel::FileTypeRole).toString();
    const bool sequence = index.data(MediaMetaDataModel::HasSequenceRole).toBool();
    const int sequenceValue = index.data(MediaMetaDataModel::LockStateRole).toInt();

    Media::AspectRatio ratio = m_aspectRatio;
    // The parent clip bit turns the log entry argument on by itself: 65 & 64 is 64, hence true,
    // while 3 & 64 is 0.
    ItemPainting::paintThumbnail(painter, thumbnail.adjusted(4, 4, -4, -4), ratio, pixmap, fileType, status, colour,
                                 logEntry || (status & ParentClipStatus), sequence, sequenceValue);

    if (!opt.text.isEmpty()) {
        // Disabled is tested before Active, so a disabled cell in an active window gets the
        // disabled colour.
        QPalette::ColorGroup group = QPalette::Inactive;
        if (!(opt.state & QStyle::State_Enabled))
            group = QPalette::Disabled;
        else if (opt.state & QStyle::State_Active)
            group = QPalette::Active;
        QPen pen(opt.palette.brush(group, QPalette::HighlightedText), 0, Qt::SolidLine);
        pen.setCosmetic(true);
        painter->setPen(pen);
        paintText(painter, opt, text.adjusted(4, 4, -4, -4));
    }
    painter->restore();
}

QSize AssetViewItemDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (!index.isValid())
        return QSize();
    if (index.column() != 0)
        return QStyledItemDelegate::sizeHint(option, index);
    QSize size = option.decorationSize;
    // The same 12 pixels as in textRect: a 160 x 90 decoration with a font height of 16 gives 160
    // x 118.
    if (option.decorationPosition == QStyleOptionViewItem::Top)
        size.rheight() += option.fontMetrics.height() + 12;
    return size;
}

QSizeF AssetViewItemDelegate::layoutText(QTextLayout &layout, int width)
{
    return ItemPainting::layoutText(layout, width);
}

void AssetViewItemDelegate::paintText(QPainter *painter, const QStyleOptionViewItem &option, const QRect &rect)
{
    ItemPainting::paintText(painter, option, rect);
}

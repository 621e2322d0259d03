/*
 * Lays out, paints and toggles one tile of the icon panel. paint() splits the tile into a picture
 * area and a name plate, and updateEditorGeometry() keeps the name editor below the icon. Clicks
 * and keys reach editorEvent(), which writes the new check state to the model. paint() reads it
 * back from there, so the delegate holds no state of its own.
 */
#include "widgets/iconpanelitemdelegate.h"

#include "widgets/itemtextpainting.h"
#include "widgets/widgetresources.h"
#include "widgets/windowutils.h"

#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

IconPanelItemDelegate::IconPanelItemDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

// With the icon on top the tile is made square, and the rows below the icon are left for the name:
// an icon size of 120x90 gives a 120x120 tile with 30 rows to spare.
QSize IconPanelItemDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (!index.isValid())
        return QSize();
    QSize size = option.decorationSize;
    if (option.decorationPosition == QStyleOptionViewItem::Top)
        size.setHeight(size.width());
    return size;
}

// Moves the top edge and leaves the bottom one, so in a 120-row tile with a 90-row icon the editor
// covers the last 30 rows.
void IconPanelItemDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                                 const QModelIndex &) const
{
    QRect r = option.rect;
    r.setTop(r.top() + option.decorationSize.height());
    editor->setGeometry(r);
}

bool IconPanelItemDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                        const QModelIndex &index)
{
    const Qt::ItemFlags flags = model->flags(index);
    if (!(flags & Qt::ItemIsUserCheckable) || !(flags & Qt::ItemIsEnabled) || !(option.state & QStyle::State_Enabled))
        return false;
    // An item flagged checkable but holding no check state is left alone.
    const QVariant state = index.data(Qt::CheckStateRole);
    if (!state.isValid())
        return false;
    // Two states are enough here: a partially checked item also turns to Checked.
    const Qt::CheckState next = state.toInt() == Qt::Checked ? Qt::Unchecked : Qt::Checked;
    switch (event->type()) {
    case QEvent::MouseButtonRelease: {
        auto mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton || !option.rect.contains(mouse->pos()))
            return false;
        return model->setData(index, next, Qt::CheckStateRole);
    }
    // Claimed without changing anything, because toggling is done on the release.
    case QEvent::MouseButtonDblClick: {
        auto mouse = static_cast<QMouseEvent *>(event);
        return mouse->button() == Qt::LeftButton && option.rect.contains(mouse->pos());
    }
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key != Qt::Key_Space && key != Qt::Key_Select)
            return false;
        return model->setData(index, next, Qt::CheckStateRole);
    }
    default:
        return false;
    }
}

void IconPanelItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (!index.isValid())
        return;
    const bool checked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QSize deco = opt.decorationSize;
    const QRect imageRect(opt.rect.topLeft(), deco);
    QRect textRect = opt.rect;
    // QRect::right() is the last column inside the rectangle, hence the +1: left 10 and width 40
    // give 49, and the text starts at 50.
    if (opt.decorationPosition == QStyleOptionViewItem::Left)
        textRect.setLeft(imageRect.right() + 1);
    else
        textRect.setTop(imageRect.bottom() + 1);

    // Loaded once, at the first paint, when the application object that QPixmap needs already
    // exists.
    static const QPixmap person = [] {
        Kelm::initWidgetResources();
        return QPixmap(QStringLiteral(":/icons/person"));
    }();
    QPixmap image = qvariant_cast<QPixmap>(index.data(Qt::DecorationRole));
    if (image.isNull())
        image = person;
    painter->save();
    if (image.isNull()) {
        painter->fillRect(imageRect, checked ? QColor(218, 216, 217) : QColor(59, 59, 59));
    } else {
        const Qt::TransformationMode mode =
            imageRect.height() > 32 ? Qt::SmoothTransformation : Qt::FastTransformation;
        // The picture is scaled to cover the area, and the overflow on the right or at the bottom
        // is cut off: 200x100 on a 50x50 area becomes 100x50, of which the left 50 columns are
        // drawn.
        const QPixmap scaled = image.scaled(imageRect.size(), Qt::KeepAspectRatioByExpanding, mode);
        painter->drawPixmap(imageRect.topLeft(), scaled, QRect(QPoint(0, 0), imageRect.size()));
    }
    const bool lit = checked || (opt.state & QStyle::State_Selected);
    painter->setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(0, textRect.top(), 0, textRect.bottom());
    gradient.setColorAt(0, lit ? QColor(63, 69, 80) : QColor(55, 62, 72));
    gradient.setColorAt(1, lit ? QColor(42, 51, 63) : QColor(25, 31, 37));
    painter->setPen(Qt::NoPen);
    painter->setBrush(gradient);
    painter->drawPath(roundedRectPath(textRect, 4, true).translated(textRect.topLeft()));
    if (!opt.text.isEmpty()) {
        QColor color;
        if (!(opt.state & QStyle::State_Enabled))
            color = Qt::gray;
        else if (!lit)
            color = (opt.state & QStyle::State_MouseOver) ? QColor(Qt::white) : QColor(159, 159, 163);
        else
            color = QColor(9, 9, 9);
        QPen pen(color);
        pen.setCosmetic(true);
        painter->setPen(pen);
        ItemPainting::paintText(painter, opt, textRect);
    }
    painter->restore();
}

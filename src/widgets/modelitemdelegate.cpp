/*
 * Draws the progress column itself and leaves the other columns to the base class. The bar images
 * are loaded once in the constructor and reused for each cell. A progress cell is built from back
 * to front: the style's item panel, the text in the upper half, the bar's background, then the
 * filled part over it.
 */
#include "widgets/modelitemdelegate.h"

#include "widgets/widgetresources.h"

#include <QApplication>
#include <QPainter>

namespace Kelm {

ModelItemDelegate::ModelItemDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
    // Runs before the loads because the images come from resource paths.
    initWidgetResources();
    m_bgLeft.load(QStringLiteral(":/progress/bg_left"));
    m_bgMid.load(QStringLiteral(":/progress/bg_mid"));
    m_bgRight.load(QStringLiteral(":/progress/bg_right"));
    m_fgLeft.load(QStringLiteral(":/progress/fg_left"));
    m_fgMid.load(QStringLiteral(":/progress/fg_mid"));
    m_fgRight.load(QStringLiteral(":/progress/fg_right"));
}

ModelItemDelegate::~ModelItemDelegate() = default;

void ModelItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // A cell without a value for this role reads as 0 and gets a bar; a number outside 0 to 100,
    // such as -1, makes the cell paint as usual.
    const int percent = index.data(Qt::UserRole).toInt();
    if (index.column() != m_progressColumn || m_progressColumn < 0 || percent < 0 || percent > 100) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    painter->save();
    if (option.version >= 4) {
        QStyleOptionViewItem panel = option;
        // Brings in the model's background brush; text and icon are then cleared because this
        // method draws the text itself.
        initStyleOption(&panel, index);
        panel.text.clear();
        panel.icon = QIcon();
        QStyle *style = option.widget ? option.widget->style() : QApplication::style();
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &panel, painter, option.widget);
    }

    const QPalette::ColorGroup group = !(option.state & QStyle::State_Enabled) ? QPalette::Disabled
                                       : !(option.state & QStyle::State_Active) ? QPalette::Inactive
                                                                                : QPalette::Active;
    QColor textColor;
    if (option.state & QStyle::State_Selected) {
        textColor = option.palette.color(group, QPalette::HighlightedText);
    } else {
        const QVariant foreground = index.data(Qt::ForegroundRole);
        textColor = foreground.isValid() ? foreground.value<QBrush>().color() : option.palette.color(group, QPalette::Text);
    }
    const QRect cell = option.rect;
    painter->setPen(textColor);
    painter->drawText(QRect(cell.x(), cell.y(), cell.width(), cell.height() / 2).translated(0, 4), Qt::AlignCenter,
                      index.data(Qt::DisplayRole).toString());

    // In a cell 40 high and 108 wide at the origin, the bar starts at y 24 and is 100 wide, with 4
    // pixels free on either side.
    QRect bar(cell.x(), cell.y() + cell.height() / 2 + 4, cell.width(), m_fgMid.height());
    bar.adjust(4, 0, -4, 0);
    painter->drawTiledPixmap(bar, m_bgMid);
    if (bar.width() > 3)
        painter->drawPixmap(bar.right() + 1 - m_bgRight.width(), bar.y(), m_bgRight);
    // Multiplying before dividing keeps the integer result exact to a pixel. In a bar 100 wide, 50
    // percent fills 50 pixels, while 2 percent is raised to 4, so even 0 shows a short piece.
    const int width = qMax(4, bar.width() * percent / 100);
    const QRect fg(bar.x(), bar.y(), width, bar.height());
    painter->drawTiledPixmap(fg, m_fgMid);
    painter->drawPixmap(fg.x(), fg.y(), m_fgLeft);
    painter->drawPixmap(fg.right() + 1 - m_fgRight.width(), fg.y(), m_fgRight);
    painter->restore();
}

} // namespace Kelm

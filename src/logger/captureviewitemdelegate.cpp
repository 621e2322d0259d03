/*
 * Draws a capture as a picture above a line with a preview icon and the label, and turns clicks on
 * the picture into ticks in ganged mode. Painting, hit testing and sizing share the same static
 * geometry functions, so a change to one of them moves what is drawn and what reacts to the mouse
 * together. The selection mode decides whether the red frame follows the selection or the tick.
 */
#include "logger/captureviewitemdelegate.h"

#include "browser/assetviewitemdelegate.h"
#include "logger/startup.h"

#include <QDebug>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace {

struct PreviewIcons
{
    QPixmap normal;
    QPixmap selected;
};

//! Loaded once, at the first paint of a valid tile (the resources must be there by then).
const PreviewIcons &previewIcons()
{
    // The static is filled at the first call, which may also come from sizeHint(). The resources
    // have to be registered before the icon paths can be resolved, and pixmaps need a running GUI
    // application, which rules out a global.
    static const PreviewIcons icons = [] {
        Startup::initResources();
        return PreviewIcons{ QPixmap(QStringLiteral(":/logger/icon/preview")),
                             QPixmap(QStringLiteral(":/logger/icon/preview_hover")) };
    }();
    return icons;
}

QRect fullPictureRect(const QStyleOptionViewItem &option)
{
    const QRect r = option.rect;
    const QSize d = option.decorationSize;
    if (option.decorationPosition == QStyleOptionViewItem::Left)
        return QRect(r.x(), r.y(), d.width(), d.height());
    // A tile widened for its name keeps its picture in the middle.
    return QRect(r.x() + qMax(0, (r.width() - d.width()) / 2), r.y(), d.width() - 1, d.height());
}

//! How much wider than its picture a tile grows so that its name reads whole;
//! a longer name is elided.
constexpr int maxWidening = 2;

} // namespace

CaptureViewItemDelegate::CaptureViewItemDelegate(QObject *parent) : QStyledItemDelegate(parent) {}

CaptureViewItemDelegate::~CaptureViewItemDelegate() = default;

QRect CaptureViewItemDelegate::pictureRect(const QStyleOptionViewItem &option)
{
    // The picture takes nine tenths of its area, centred across but flush with the top. With a
    // decoration of 100 by 50 in a tile 100 wide, the area is 99 by 50, so the picture is 89 by 45
    // and starts 5 pixels in.
    const QRect full = fullPictureRect(option);
    const int w = int(0.9 * full.width());
    const int h = int(0.9 * full.height());
    return QRect(full.x() + (full.width() - w) / 2, option.rect.y(), w, h);
}

QRect CaptureViewItemDelegate::textRect(const QStyleOptionViewItem &option)
{
    const QRect r = option.rect;
    const QSize d = option.decorationSize;
    if (option.decorationPosition == QStyleOptionViewItem::Left)
        return QRect(r.x() + d.width(), r.y(), r.width() - d.width(), r.height());
    return QRect(r.x(), r.y() + d.height(), r.width(), r.height() - d.height());
}

void CaptureViewItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                    const QModelIndex &index) const
{
    if (!index.isValid())
        return;
    const bool ticked = index.data(Qt::CheckStateRole).toBool();
    const bool selected = option.state & QStyle::State_Selected;
    const bool marked = m_singleSelection ? selected : ticked;

    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    painter->save();
    const QRect picture = pictureRect(option);
    const QRect text = textRect(option);

    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor(10, 10, 10, 10));
    // Two translucent shapes, offset by 6 and 4 pixels, make the shadow. They must be painted
    // before the picture, which covers all but their lower right edges.
    painter->drawRoundedRect(picture.translated(6, 6), 2.0, 2.0, Qt::AbsoluteSize);
    painter->setBrush(QColor(10, 10, 10, 100));
    painter->drawRoundedRect(picture.translated(4, 4), 2.0, 2.0, Qt::AbsoluteSize);
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setBrush(Qt::NoBrush);

    const QPixmap pixmap = qvariant_cast<QPixmap>(index.data(Qt::DecorationRole));
    if (pixmap.isNull()) {
        qWarning() << "CaptureView: no pixmap!";
    } else {
        // Expanding fills the whole rectangle and the excess is cut off at the right or bottom: a
        // 160 by 90 picture for an area of 89 by 45 is scaled to 89 by 50 and loses its last 5
        // rows.
        const QPixmap scaled =
            pixmap.scaled(picture.width(), picture.height(), Qt::KeepAspectRatioByExpanding,
                          picture.height() > 32 ? Qt::SmoothTransformation : Qt::FastTransformation);
        painter->drawPixmap(picture, scaled, QRect(0, 0, picture.width(), picture.height()));
    }

    painter->setPen(marked ? QColor(Qt::red) : QColor(91, 91, 91, 255));
    painter->drawRect(picture);

    const PreviewIcons &icons = previewIcons();
    const QSize iconSize = icons.normal.size();
    // From here on coordinates count from the corner of the text area; restore() undoes the shift.
    painter->translate(text.topLeft());
    // The icon follows the selection even in ganged mode, where the frame follows the tick, so the
    // previewed tile can be told from the ticked ones.
    painter->drawPixmap(QRect(0, (text.height() - iconSize.height()) / 2, iconSize.width(), iconSize.height()),
                        selected ? icons.selected : icons.normal);

    if (!opt.text.isEmpty()) {
        QColor colour(159, 159, 163, 255);
        if (!(opt.state & QStyle::State_Enabled))
            colour = Qt::gray;
        else if (marked)
            colour = Qt::white;
        painter->setPen(QPen(colour, 1.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        // The name follows its icon; centred, a short one stood apart from it.
        opt.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
        AssetViewItemDelegate::paintText(
            painter, opt, QRect(iconSize.width(), 0, text.width() - iconSize.width(), text.height()));
    }
    painter->restore();
}

QSize CaptureViewItemDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (!index.isValid())
        return QSize();
    QSize size = option.decorationSize;
    if (option.decorationPosition == QStyleOptionViewItem::Top) {
        // The label is one line beside the preview icon, as wide as the font
        // needs: a tile of the picture's width cuts a short name such as
        // "Live capture" in the middle at larger fonts.
        const QFontMetrics metrics(option.font);
        const QString text = index.data(Qt::DisplayRole).toString();
        const int label = previewIcons().normal.width() + metrics.horizontalAdvance(text) + 2;
        // Never narrower than the picture nor wider than twice its width: at a picture width of
        // 100, labels needing 70, 150 and 260 pixels give tiles of 100, 150 and 200.
        size.setWidth(qBound(size.width(), label, maxWidening * size.width()));
        size.setHeight(tileHeight(option));
    }
    return size;
}

int CaptureViewItemDelegate::tileHeight(const QStyleOptionViewItem &option)
{
    // The label line is at least 30 pixels high: a font height of 20 gives 30, one of 30 gives 36.
    // The view's minimum height rests on this value too.
    return option.decorationSize.height() + qMax(30, QFontMetrics(option.font).height() + 6);
}

void CaptureViewItemDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                                   const QModelIndex &) const
{
    QRect r = option.rect;
    // Moving only the top keeps the bottom edge, so the editor covers the label and leaves the
    // picture visible.
    r.setTop(r.top() + option.decorationSize.height());
    editor->setGeometry(r);
    editor->setMaximumWidth(r.width());
}

bool CaptureViewItemDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                          const QModelIndex &index)
{
    if (m_singleSelection)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    const Qt::ItemFlags flags = model->flags(index);
    // A tile that is disabled or not checkable, or a disabled view, takes no ticks.
    if (!(flags & Qt::ItemIsUserCheckable) || !(flags & Qt::ItemIsEnabled) || !(option.state & QStyle::State_Enabled))
        return false;
    const QVariant tick = index.data(Qt::CheckStateRole);
    if (!tick.isValid())
        return false;
    auto toggle = [&] {
        const Qt::CheckState state =
            Qt::CheckState(tick.toInt()) == Qt::Checked ? Qt::Unchecked : Qt::Checked;
        // The model's dataChanged signal carries the new tick to the view, which then reports the
        // ticked captures.
        model->setData(index, state, Qt::CheckStateRole);
        return true;
    };
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton || !pictureRect(option).contains(mouse->pos()))
            return QStyledItemDelegate::editorEvent(event, model, option, index);
        // The press is consumed without a change and the release toggles, so a click flips the
        // tick once and not twice.
        if (event->type() == QEvent::MouseButtonPress)
            return true;
        return toggle();
    }
    case QEvent::MouseButtonDblClick:
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Space || key == Qt::Key_Select)
            return toggle();
        // Other keys are left unhandled, so the view can still use them, for instance to move
        // between tiles.
        return false;
    }
    default:
        return false;
    }
}

#pragma once

#include <QStyledItemDelegate>

//! Paints the tiles of the capture view: a soft shadow, the thumbnail cropped to
//! fill the picture area, a frame that turns red when the tile is marked, the
//! preview icon and the label. In ganged mode the picture is the tile's tick box:
//! a click on it, or Space, ticks or unticks the capture.
class CaptureViewItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit CaptureViewItemDelegate(QObject *parent = nullptr);
    ~CaptureViewItemDelegate() override;

    //! A tile is marked when selected in single-selection mode, when ticked otherwise.
    void setSingleSelection(bool single) { m_singleSelection = single; }
    bool singleSelection() const { return m_singleSelection; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

    //! The height of a tile whose picture is \a option's decoration size.
    static int tileHeight(const QStyleOptionViewItem &option);
    //! Where the picture and the label of a tile go.
    static QRect pictureRect(const QStyleOptionViewItem &option);
    static QRect textRect(const QStyleOptionViewItem &option);

private:
    bool m_singleSelection = false;
};

#pragma once

#include <QPixmap>
#include <QPointer>
#include <QStyledItemDelegate>

class CustomUIWidget;

namespace Markers {

//! Draws the markers table's colour column as a marker handle and edits time,
//! colour and comment; an edit becomes one undo step that gives the new value
//! to every selected marker. A template field's cell opens the field's own
//! editor, whose value goes to the edited marker only and is not undoable.
class MarkersModelItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit MarkersModelItemDelegate(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    //! Decimals whole, not cut to six digits.
    QString displayText(const QVariant &value, const QLocale &locale) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;

    //! The marker handle that colour cells and colour editors tint.
    static const QPixmap &handle();

private:
    CustomUIWidget *customWidgetFor(QWidget *editor) const;

    //! Observed only: each wrapper belongs to its editor widget's life.
    mutable QList<QPointer<CustomUIWidget>> m_customWidgets;
};

} // namespace Markers

/*
 * Uses the items' check states as the selection, in place of the single current item of a plain
 * combo box. The event filter on the popup's view toggles an item on mouse release and swallows
 * the event, so the popup stays open for further picks. The closed box is painted from the checked
 * items.
 */
#include "widgets/checklistcombobox.h"

#include <QAbstractItemView>
#include <QMouseEvent>
#include <QStandardItemModel>
#include <QStylePainter>
#include <QtDebug>

namespace {

// Items of the combo's model column in row order; empty for another kind of model, which turns the
// callers' loops into no-ops.
QList<QStandardItem *> items(const QComboBox *combo)
{
    QList<QStandardItem *> list;
    auto model = qobject_cast<QStandardItemModel *>(combo->model());
    if (!model)
        return list;
    for (int row = 0; row < model->rowCount(); ++row) {
        if (QStandardItem *item = model->item(row, combo->modelColumn()))
            list.append(item);
    }
    return list;
}

} // namespace

CheckListComboBox::CheckListComboBox(QWidget *parent)
    : QComboBox(parent)
{
    view()->installEventFilter(this);
    // Mouse events of an item view arrive at its viewport, so that is watched as well. The filter
    // installed last runs first.
    view()->viewport()->installEventFilter(this);
}

bool CheckListComboBox::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease && (watched == view() || watched == view()->viewport())) {
        const QModelIndex index = view()->currentIndex();
        if (index.isValid()) {
            auto model = qobject_cast<QStandardItemModel *>(this->model());
            if (QStandardItem *item = model ? model->item(index.row(), index.column()) : nullptr) {
                item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
                // The swallowed release no longer reaches the combo box, so activated is emitted
                // here.
                emit activated(index.row());
            }
        }
        return true;
    }
    return QComboBox::eventFilter(watched, event);
}

void CheckListComboBox::makeCheckable()
{
    for (QStandardItem *item : items(this))
        item->setCheckable(true);
}

void CheckListComboBox::showPopup()
{
    // Items may have been added since the last opening, so the flag is set again each time.
    makeCheckable();
    QComboBox::showPopup();
}

void CheckListComboBox::hidePopup()
{
    QComboBox::hidePopup();
    emit popupClosed();
}

void CheckListComboBox::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // Replaces the current item's text that initStyleOption filled in.
    option.currentText = checkedItems().join(QStringLiteral(", "));
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

QStringList CheckListComboBox::checkedItems() const
{
    QStringList texts;
    for (QStandardItem *item : items(this)) {
        if (item->checkState() == Qt::Checked)
            texts.append(item->text());
    }
    return texts;
}

QStringList CheckListComboBox::checkedValues() const
{
    QStringList values;
    for (QStandardItem *item : items(this)) {
        if (item->checkState() != Qt::Checked)
            continue;
        const QString data = item->data(Qt::UserRole).toString();
        qDebug() << "item:" << data << item->text();
        // An item "Red" with data "7" gives "7"; without data it gives "Red".
        values.append(data.isEmpty() ? item->text() : data);
    }
    return values;
}

void CheckListComboBox::setCheckedValues(const QStringList &values)
{
    for (QStandardItem *item : items(this)) {
        item->setCheckable(true);
        // Either the text or the data may match, so the results of both checkedItems and
        // checkedValues can be passed back in.
        const bool checked = values.contains(item->text()) || values.contains(item->data(Qt::UserRole).toString());
        item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    }
    if (isEditable())
        setEditText(checkedItems().join(QStringLiteral(", ")));
    update();
}

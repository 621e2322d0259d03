#include "widgets/customui/checklistcomboboxcustomui.h"

#include "widgets/checklistcombobox.h"
#include "widgets/customui/comboboxcustomui.h"

#include <QStandardItemModel>
#include <QtDebug>

CheckListComboBoxCustomUI::CheckListComboBoxCustomUI(const CustomUIItems &items, int listType)
    : m_combo(new CheckListComboBox)
    , m_listType(listType)
{
    ComboBoxCustomUI::fill(m_combo, items);
    connect(m_combo, &CheckListComboBox::popupClosed, this, &CustomUIWidget::valueChanged);
    setWidget(m_combo);
}

QVariant CheckListComboBoxCustomUI::shaped(const QStringList &list) const
{
    if (m_listType == QMetaType::QString && list.size() == 1)
        return list.first();
    return list;
}

QVariant CheckListComboBoxCustomUI::value() const
{
    return shaped(m_combo->checkedValues());
}

QVariant CheckListComboBoxCustomUI::displayValue() const
{
    return shaped(m_combo->checkedItems());
}

void CheckListComboBoxCustomUI::setValue(const QVariant &value)
{
    QStringList list;
    if (value.userType() == QMetaType::QStringList) {
        list = value.toStringList();
    } else if (value.userType() == QMetaType::QVariantList) {
        for (const QVariant &v : value.toList())
            list.append(v.toString());
    } else if (value.userType() == QMetaType::QString) {
        list.append(value.toString());
    }
    qDebug() << "Set editor data:" << list;
    if (list != m_combo->checkedValues())
        m_combo->setCheckedValues(list);
}

void CheckListComboBoxCustomUI::setDefaults(const QStringList &values, QStringList labels)
{
    qDebug() << "ComboBox::setDefaults" << values << labels;
    disconnect(m_combo, &CheckListComboBox::popupClosed, this, &CustomUIWidget::valueChanged);
    ComboBoxCustomUI::fill(m_combo, values, labels);
    connect(m_combo, &CheckListComboBox::popupClosed, this, &CustomUIWidget::valueChanged);
}

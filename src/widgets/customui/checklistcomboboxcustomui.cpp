/*
 * Adapts a checkable combo box to the common editor interface, so that several choices travel as
 * one variant. Incoming variants are first turned into a string list, entries are added for values
 * the list lacks, and the checks are then set from that list. Reading goes the other way, and the
 * stored values and the shown texts pass through the same shaping step. A change is announced when
 * the popup closes.
 */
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

// With list type QString, one checked entry "a" comes back as the text "a", while none or two come
// back as a list, so callers must accept both types.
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

// A variant of another type, an invalid one included, leaves the list empty and so asks for no
// checks.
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
    // Stored values the list no longer offers are kept as entries of their own:
    // shown checked, they are written back as they were.
    constexpr int keptRole = Qt::UserRole + 1;
    // Runs backwards because removing a row moves the later ones up.
    for (int i = m_combo->count() - 1; i >= 0; --i) {
        if (m_combo->itemData(i, keptRole).toBool() && !list.contains(m_combo->itemData(i).toString()))
            m_combo->removeItem(i);
    }
    for (const QString &text : qAsConst(list)) {
        if (m_combo->findData(text) < 0 && m_combo->findText(text) < 0) {
            qWarning() << "CheckListComboBoxCustomUI::setValue - not an allowed value, kept as an entry:" << text;
            m_combo->addItem(text, text);
            m_combo->setItemData(m_combo->count() - 1, true, keptRole);
        }
    }
    // The comparison is order-sensitive: the same values in another order are set again.
    if (list != m_combo->checkedValues())
        m_combo->setCheckedValues(list);
}

void CheckListComboBoxCustomUI::setDefaults(const QStringList &values, QStringList labels)
{
    qDebug() << "ComboBox::setDefaults" << values << labels;
    disconnect(m_combo, &CheckListComboBox::popupClosed, this, &CustomUIWidget::valueChanged);
    // The refill clears the combo first, so kept entries go too.
    ComboBoxCustomUI::fill(m_combo, values, labels);
    connect(m_combo, &CheckListComboBox::popupClosed, this, &CustomUIWidget::valueChanged);
}

#include "widgets/customui/comboboxcustomui.h"

#include <QComboBox>
#include <QPixmap>
#include <QtDebug>

ComboBoxCustomUI::ComboBoxCustomUI(const CustomUIItems &items)
    : m_combo(new QComboBox)
{
    fill(m_combo, items);
    connect(m_combo, QOverload<int>::of(&QComboBox::activated), this, &CustomUIWidget::valueChanged);
    setWidget(m_combo);
}

void ComboBoxCustomUI::fill(QComboBox *combo, const CustomUIItems &items)
{
    for (const CustomUIItem &item : items) {
        if (item.first.isEmpty())
            combo->addItem(QIcon(QPixmap::fromImage(item.second)), QString(), item.first);
        else
            combo->addItem(item.first, item.first);
    }
}

void ComboBoxCustomUI::fill(QComboBox *combo, const QStringList &values, const QStringList &labels)
{
    combo->clear();
    for (int i = 0; i < values.size(); ++i)
        combo->addItem(i < labels.size() ? labels.at(i) : values.at(i), values.at(i));
}

QVariant ComboBoxCustomUI::value() const
{
    return m_combo->currentData(Qt::UserRole).toString();
}

void ComboBoxCustomUI::setValue(const QVariant &value)
{
    qDebug() << "set value:" << value;
    int found = -1;
    for (int i = 0; i < m_combo->count() && found < 0; ++i) {
        if (m_combo->itemData(i, Qt::UserRole) == value)
            found = i;
    }
    if (found < 0)
        qWarning() << "combobox widget: couldn't find value" << value;
    m_combo->setCurrentIndex(found);
}

void ComboBoxCustomUI::setDefaults(const QStringList &values, QStringList labels)
{
    fill(m_combo, values, labels);
}

QStringList ComboBoxCustomUI::defaults() const
{
    QStringList values;
    for (int i = 0; i < m_combo->count(); ++i)
        values.append(m_combo->itemData(i, Qt::UserRole).toString());
    return values;
}

QVariant ComboBoxCustomUI::displayValue() const
{
    return m_combo->currentText();
}

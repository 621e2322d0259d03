/*
 * Edits one choice from a combo box whose entries carry their value as item data beside the shown
 * text. Setting a value drops the previously kept entry, searches the rest, and adds a marked
 * entry when nothing matches; reading hands a marked entry's data back untouched and shapes
 * ordinary data by the value type. The mark is also what keeps such entries out of the list of
 * defaults.
 */
#include "widgets/customui/comboboxcustomui.h"

#include <QComboBox>
#include <QPixmap>
#include <QtDebug>

namespace {

// Marks the entry that holds a stored value the list does not offer.
constexpr int KeptRole = Qt::UserRole + 1;

QString shownText(const QVariant &value)
{
    if (value.userType() == QMetaType::QStringList)
        return value.toStringList().join(QStringLiteral(", "));
    if (value.userType() == QMetaType::QVariantList) {
        QStringList texts;
        for (const QVariant &element : value.toList())
            texts.append(element.toString());
        return texts.join(QStringLiteral(", "));
    }
    return value.toString();
}

} // namespace

ComboBoxCustomUI::ComboBoxCustomUI(const CustomUIItems &items, int valueType)
    : m_combo(new QComboBox)
    , m_valueType(valueType)
{
    fill(m_combo, items);
    // The activated signal comes from user choices alone, so setCurrentIndex() in setValue() does
    // not report an edit.
    connect(m_combo, QOverload<int>::of(&QComboBox::activated), this, &CustomUIWidget::valueChanged);
    setWidget(m_combo);
}

void ComboBoxCustomUI::fill(QComboBox *combo, const CustomUIItems &items)
{
    // Appends without clearing, unlike the overload below.
    for (const CustomUIItem &item : items) {
        if (item.first.isEmpty())
            combo->addItem(QIcon(QPixmap::fromImage(item.second)), QString(), item.first);
        else
            combo->addItem(item.first, item.first);
    }
}

// Labels may be shorter than values: values a, b with the one label A show as A and b.
void ComboBoxCustomUI::fill(QComboBox *combo, const QStringList &values, const QStringList &labels)
{
    combo->clear();
    for (int i = 0; i < values.size(); ++i)
        combo->addItem(i < labels.size() ? labels.at(i) : values.at(i), values.at(i));
}

QVariant ComboBoxCustomUI::value() const
{
    const QVariant data = m_combo->currentData(Qt::UserRole);
    if (m_combo->currentData(KeptRole).toBool())
        return data;
    // No selection gives an empty list, not a list holding one empty text.
    if (m_valueType == QMetaType::QStringList)
        return m_combo->currentIndex() < 0 ? QStringList() : QStringList{ data.toString() };
    return data.toString();
}

void ComboBoxCustomUI::removeKeptValue()
{
    for (int i = m_combo->count() - 1; i >= 0; --i) {
        if (m_combo->itemData(i, KeptRole).toBool())
            m_combo->removeItem(i);
    }
}

void ComboBoxCustomUI::setValue(const QVariant &value)
{
    qDebug() << "set value:" << value;
    // Must come before the search, or an old kept entry could match and such entries would pile
    // up.
    removeKeptValue();
    // A list field's one choice is found by its element.
    QVariant wanted = value;
    if (value.userType() == QMetaType::QStringList && value.toStringList().size() == 1)
        wanted = value.toStringList().first();
    else if (value.userType() == QMetaType::QVariantList && value.toList().size() == 1)
        wanted = value.toList().first().toString();
    int found = -1;
    for (int i = 0; i < m_combo->count() && found < 0; ++i) {
        if (m_combo->itemData(i, Qt::UserRole) == wanted)
            found = i;
    }
    // An empty value gets no entry; unless an existing entry matches it, the index stays -1 and
    // nothing is selected.
    const bool empty = !value.isValid() || value.isNull() || shownText(value).isEmpty();
    if (found < 0 && !empty) {
        qWarning() << "combobox widget: couldn't find value" << value << "- kept as an entry of its own";
        // Stores the value as given, not the unwrapped search key, so value() returns it with its
        // original type.
        m_combo->addItem(shownText(value), value);
        found = m_combo->count() - 1;
        m_combo->setItemData(found, true, KeptRole);
    }
    m_combo->setCurrentIndex(found);
}

void ComboBoxCustomUI::setDefaults(const QStringList &values, QStringList labels)
{
    // Read before the refill, which clears the combo and the mark with it. An ordinary selection
    // is not carried over.
    const QVariant kept = m_combo->currentData(KeptRole).toBool() ? m_combo->currentData() : QVariant();
    fill(m_combo, values, labels);
    if (kept.isValid())
        setValue(kept);
}

QStringList ComboBoxCustomUI::defaults() const
{
    QStringList values;
    for (int i = 0; i < m_combo->count(); ++i) {
        if (!m_combo->itemData(i, KeptRole).toBool())
            values.append(m_combo->itemData(i, Qt::UserRole).toString());
    }
    return values;
}

QVariant ComboBoxCustomUI::displayValue() const
{
    return m_combo->currentText();
}

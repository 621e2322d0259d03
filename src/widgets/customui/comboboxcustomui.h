#pragma once

#include "widgets/customui/customuiwidget.h"

class QComboBox;

//! A single choice from a list; each entry stores its value in Qt::UserRole. A
//! value that is not among the entries is kept as an entry of its own, so that
//! showing it never loses it. Made for a list field (\a valueType
//! QMetaType::QStringList) the choice is a one-element list.
class ComboBoxCustomUI : public CustomUIWidget
{
    Q_OBJECT

public:
    explicit ComboBoxCustomUI(const CustomUIItems &items, int valueType = QMetaType::QString);
    QVariant value() const override;
    void setValue(const QVariant &value) override;
    void setDefaults(const QStringList &values, QStringList labels) override;
    QStringList defaults() const override;
    QVariant displayValue() const override;
    int type() const override { return QMetaType::QStringList; }
    QComboBox *comboBox() const { return m_combo; }

    //! Appends one entry per item: its text, or its thumbnail as icon when the text is empty.
    static void fill(QComboBox *combo, const CustomUIItems &items);
    //! Replaces the entries by values shown with their labels (or themselves).
    static void fill(QComboBox *combo, const QStringList &values, const QStringList &labels);

private:
    void removeKeptValue();

    QComboBox *m_combo;
    int m_valueType;
};

#pragma once

#include "widgets/customui/customuiwidget.h"

class CheckListComboBox;

//! Several choices from a list. With list type 10 (a multi-select text field) one
//! checked entry is returned as a text, otherwise the checked values are a list.
class CheckListComboBoxCustomUI : public CustomUIWidget
{
    Q_OBJECT

public:
    CheckListComboBoxCustomUI(const CustomUIItems &items, int listType);
    QVariant value() const override;
    void setValue(const QVariant &value) override;
    void setDefaults(const QStringList &values, QStringList labels) override;
    QVariant displayValue() const override;
    int type() const override { return QMetaType::QStringList; }
    CheckListComboBox *comboBox() const { return m_combo; }

private:
    QVariant shaped(const QStringList &list) const;

    CheckListComboBox *m_combo;
    int m_listType;
};

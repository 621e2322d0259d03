/*
 * Declares a yes-or-no editor whose check box itself holds the value, leaving no second copy to
 * keep in step.
 */
#pragma once

#include "widgets/customui/customuiwidget.h"

class QCheckBox;

class CheckBoxCustomUI : public CustomUIWidget
{
    Q_OBJECT

public:
    CheckBoxCustomUI();
    QVariant value() const override;
    void setValue(const QVariant &value) override;
    int type() const override { return QMetaType::Bool; }
    QCheckBox *checkBox() const { return m_box; }

private:
    QCheckBox *m_box;
};

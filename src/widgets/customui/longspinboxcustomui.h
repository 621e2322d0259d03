#pragma once

#include "widgets/customui/customuiwidget.h"

class Int64SpinBox;

//! The editor of 64-bit (and unsigned 32-bit) whole numbers.
class LongSpinBoxCustomUI : public CustomUIWidget
{
    Q_OBJECT

public:
    explicit LongSpinBoxCustomUI(int type);
    QVariant value() const override;
    void setValue(const QVariant &value) override;
    int type() const override { return m_type; }
    Int64SpinBox *spinBox() const { return m_spin; }

private:
    Int64SpinBox *m_spin;
    int m_type;
};

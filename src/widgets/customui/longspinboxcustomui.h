#pragma once

#include "widgets/customui/customuiwidget.h"

class Int64SpinBox;

//! The editor of whole numbers. A value of a wider whole type than the field's
//! (a 64-bit number from the server in a 32-bit field) is edited over its own
//! range and handed back in its own type; an empty value shows as empty.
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
    void useRangeOf(int type);

    Int64SpinBox *m_spin;
    int m_type;
    //! The type value() hands back: the field's, or that of a wider stored value.
    int m_valueType;
    //! A stored value that is no whole number, kept while the editor shows it.
    QVariant m_held;
};

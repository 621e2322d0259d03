#pragma once

#include "widgets/customui/customuiwidget.h"

class QDoubleSpinBox;
class ExactDoubleSpinBox;
class QLocale;

class DoubleSpinBoxCustomUI : public CustomUIWidget
{
    Q_OBJECT

public:
    DoubleSpinBoxCustomUI();
    QVariant value() const override;
    void setValue(const QVariant &value) override;
    int type() const override { return QMetaType::Double; }
    QDoubleSpinBox *spinBox() const;

    //! A decimal as its editor and its table cell show it: every digit that
    //! tells it apart from its neighbours, never rounded to a few places.
    static QString text(double value, const QLocale &locale);

private:
    ExactDoubleSpinBox *m_spin;
    //! A stored value the box cannot hold, kept while the editor shows it.
    QVariant m_held;
};

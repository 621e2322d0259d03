#pragma once

#include "widgets/customui/customuiwidget.h"

class ColorButton;

class ColorCustomUI : public CustomUIWidget
{
    Q_OBJECT

public:
    ColorCustomUI();
    QVariant value() const override;
    void setValue(const QVariant &value) override;
    void setDefaultValues(const QVariantList &values) override;
    int type() const override { return QMetaType::QColor; }
    ColorButton *button() const { return m_button; }

    //! A colour from a variant holding one or naming one; invalid otherwise.
    static QColor toColor(const QVariant &value);

private:
    ColorButton *m_button;
};

#pragma once

#include "widgets/customui/customuiwidget.h"

class RelativeDateTimeEdit;

//! A period of hours, minutes or seconds, stored as a time of day.
class RelativeDateTimeCustomUI : public CustomUIWidget
{
    Q_OBJECT

public:
    RelativeDateTimeCustomUI();
    QVariant value() const override;
    void setValue(const QVariant &value) override;
    int type() const override { return QMetaType::QDateTime; }
    RelativeDateTimeEdit *edit() const { return m_edit; }

private:
    RelativeDateTimeEdit *m_edit;
};

#pragma once

#include "widgets/customui/customuiwidget.h"

#include <QDate>

class QDateEdit;

class DateCustomUI : public CustomUIWidget
{
    Q_OBJECT

public:
    DateCustomUI();
    QVariant value() const override { return m_date; }
    void setValue(const QVariant &value) override;
    int type() const override { return QMetaType::QDate; }
    QDateEdit *dateEdit() const { return m_edit; }

private slots:
    void onDateChanged();

private:
    QDateEdit *m_edit;
    QDate m_date;
};

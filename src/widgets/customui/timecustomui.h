#pragma once

#include "widgets/customui/customuiwidget.h"

#include <QTime>

class QTimeEdit;

class TimeCustomUI : public CustomUIWidget
{
    Q_OBJECT

public:
    TimeCustomUI();
    QVariant value() const override { return m_time; }
    void setValue(const QVariant &value) override;
    int type() const override { return QMetaType::QTime; }
    QTimeEdit *timeEdit() const { return m_edit; }

private slots:
    void onTimeChanged();

private:
    QTimeEdit *m_edit;
    QTime m_time;
};

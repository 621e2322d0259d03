/*
 * Edits a time of day as a custom value: type() reports QTime, and a QTimeEdit, an EmptyDateTime
 * and a stored QTime serve value() and setValue().
 */
#pragma once

#include "widgets/customui/customuiwidget.h"

#include <QTime>

class EmptyDateTime;
class QTimeEdit;

class TimeCustomUI : public CustomUIWidget
{
    Q_OBJECT

public:
    TimeCustomUI();
    QVariant value() const override;
    void setValue(const QVariant &value) override;
    int type() const override { return QMetaType::QTime; }
    QTimeEdit *timeEdit() const { return m_edit; }

private slots:
    void onTimeChanged();

private:
    QTimeEdit *m_edit;
    EmptyDateTime *m_empty;
    QTime m_time;
};

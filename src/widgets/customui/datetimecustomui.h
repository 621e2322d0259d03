/*
 * Declares an editor for a date with time that may be empty, keeping the emptiness and the current
 * value beside the Qt widget that does the editing.
 */
#pragma once

#include "widgets/customui/customuiwidget.h"

#include <QDateTime>

class EmptyDateTime;
class QDateTimeEdit;

class DateTimeCustomUI : public CustomUIWidget
{
    Q_OBJECT

public:
    DateTimeCustomUI();
    QVariant value() const override;
    void setValue(const QVariant &value) override;
    int type() const override { return QMetaType::QDateTime; }
    QDateTimeEdit *dateTimeEdit() const { return m_edit; }

private slots:
    void onDateTimeChanged();

private:
    QDateTimeEdit *m_edit;
    EmptyDateTime *m_empty;
    QDateTime m_dateTime;
};

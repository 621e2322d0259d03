/*
 * Declares an editor for a date that may be empty, keeping the emptiness and the current date
 * beside the Qt widget that does the editing.
 */
#pragma once

#include "widgets/customui/customuiwidget.h"

#include <QDate>

class EmptyDateTime;
class QDateEdit;

class DateCustomUI : public CustomUIWidget
{
    Q_OBJECT

public:
    DateCustomUI();
    QVariant value() const override;
    void setValue(const QVariant &value) override;
    int type() const override { return QMetaType::QDate; }
    QDateEdit *dateEdit() const { return m_edit; }

private slots:
    void onDateChanged();

private:
    QDateEdit *m_edit;
    EmptyDateTime *m_empty;
    QDate m_date;
};

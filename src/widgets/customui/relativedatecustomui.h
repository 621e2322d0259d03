#pragma once

#include "widgets/customui/customuiwidget.h"

#include <QDate>

class RelativeDateEdit;

//! A period of days, months or years, stored as the date that far after 1 January 1900.
class RelativeDateCustomUI : public CustomUIWidget
{
    Q_OBJECT

public:
    RelativeDateCustomUI();
    QVariant value() const override;
    void setValue(const QVariant &value) override;
    int type() const override { return QMetaType::QDate; }
    RelativeDateEdit *edit() const { return m_edit; }

    //! The date \a period (a value of this editor) before \a from: its days, then
    //! its months, then its years are taken off.
    static QDate before(const QDate &from, const QDate &period);

private:
    RelativeDateEdit *m_edit;
};

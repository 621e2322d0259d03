#pragma once

#include "widgets/customui/relativeperiodedit.h"

//! A period picked as a count of days, months or years.
class RelativeDateEdit : public RelativePeriodEdit
{
    Q_OBJECT

public:
    enum Unit { Days = 0, Months = 1, Years = 2 };
    explicit RelativeDateEdit(QWidget *parent = nullptr);
};

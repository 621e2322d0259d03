#pragma once

#include "widgets/customui/relativeperiodedit.h"

//! A period picked as a count of hours, minutes or seconds.
class RelativeDateTimeEdit : public RelativePeriodEdit
{
    Q_OBJECT

public:
    enum Unit { Hours = 0, Minutes = 1, Seconds = 2 };
    explicit RelativeDateTimeEdit(QWidget *parent = nullptr);
};

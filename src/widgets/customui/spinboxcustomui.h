#pragma once

#include "widgets/customui/longspinboxcustomui.h"

//! The editor of 32-bit whole-number fields.
class SpinBoxCustomUI : public LongSpinBoxCustomUI
{
    Q_OBJECT

public:
    SpinBoxCustomUI();
};

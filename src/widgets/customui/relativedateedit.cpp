#include "widgets/customui/relativedateedit.h"

// Wide enough for any period since 1900 in days, so a stored period reads back whole.
RelativeDateEdit::RelativeDateEdit(QWidget *parent)
    : RelativePeriodEdit({tr("Days"), tr("Months"), tr("Years")}, 1000000, parent)
{
}

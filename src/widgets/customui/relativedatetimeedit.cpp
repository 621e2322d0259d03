#include "widgets/customui/relativedatetimeedit.h"

// A day's worth of seconds: the most a time of day can encode.
RelativeDateTimeEdit::RelativeDateTimeEdit(QWidget *parent)
    : RelativePeriodEdit({tr("Hours"), tr("Minutes"), tr("Seconds")}, 86399, parent)
{
}

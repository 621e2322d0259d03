#pragma once

#include "nle/nledragentry.h"

//! A folder of dragged items; the top one carries the project's name.
struct NleDragFolder
{
    QString name;
    QList<NleDragFolder> folders;
    QList<NleDragEntry> entries;
};

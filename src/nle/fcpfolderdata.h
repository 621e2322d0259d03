#pragma once

#include "nle/fcpclipdata.h"
#include "nle/fcpmulticlipdata.h"
#include "nle/fcpsequencedata.h"

#include <QList>
#include <QString>

//! One entry of a folder: a sequence when its name is set, else a clip when
//! its name is set, else a multiclip.
struct FCPFolderItemData
{
    FCPSequenceData sequence;
    FCPClipData clip;
    FCPMultiClipData multiclip;
};

struct FCPFolderData
{
    QString name;
    QList<FCPFolderData> folders;
    QList<FCPFolderItemData> items;
};

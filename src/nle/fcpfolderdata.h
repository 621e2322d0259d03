#pragma once

#include "assetio/fcpclipdata.h"
#include "nle/fcpmulticlipdata.h"
#include "nle/fcpsequencedata.h"

#include <QList>
#include <QString>

namespace NLE::FCP {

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

} // namespace NLE::FCP

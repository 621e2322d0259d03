#pragma once

#include "data/filelocationdata.h"

#include <QUuid>

//! What the automation service reads of one selected item of a browser: the
//! browsers turn their entries into these.
struct AutomationItem
{
    int logEntryId = -1;     //!< above 0 when the item stands for a log entry
    int markerId = -1;       //!< above 0 when the item stands for a capture marker
    int clipId = -1;         //!< above 0 for a valid clip
    int imageId = -1;        //!< above 0 for a valid image
    int fileId = -1;         //!< above 0 for a valid file
    int sequenceId = -1;     //!< above 0 for a valid sequence
    Kelm::LocationData location;
    QUuid uuid;

    bool hasValidClip() const { return clipId > 0; }
    bool hasValidImage() const { return imageId > 0; }
    bool hasValidFile() const { return fileId > 0; }
    bool hasValidSequence() const { return sequenceId > 0; }
};

#pragma once

#include "browser/mediadragexport.h"

//! The editing-system files of drags out of the media views, made by the NLE
//! drag files; registered at start-up.
class NleMediaDragExport : public MediaDragExport
{
public:
    //! Reads the drag settings once ("fcp-drag-anamorphic", "fcp-version-nle",
    //! "drag-group") and registers the export for the media views, and the
    //! AAF import that the project tree opens for dropped AAF files.
    static void install();
    //! The file of a range dragged out of the logging panel.
    static QString rangeFile(int clipId, int logEntryId, const Media::Timecode &in, const Media::Timecode &out,
                             const QString &name, const QString &comment);
    //! The HTML page of rows dragged out of a table (no title).
    static std::function<QString()> modelPage(const QAbstractItemModel *model, const QModelIndexList &indexes);

    bool isDragGroupEnabled() const override;
    QString createMasterClipFile(const Kelm::ClipPtr &clip) override;
    QString createSubClipFile(const Kelm::ClipPtr &clip, const Media::Timecode &in, const Media::Timecode &out,
                              const QString &name, const QString &comment) override;
    QString createLogClipFile(const Kelm::ClipPtr &clip, int logEntryId, const Media::Timecode &in,
                              const Media::Timecode &out, const QString &name, const QString &comment) override;
    QString createMulticamFile(const QList<Kelm::AssetPtr> &chainClips) override;
    QString createSequenceFile(const Kelm::SequencePtr &sequence) override;
    QString createSequenceGroupFile(const Kelm::SequencePtr &sequence) override;
    std::function<QString()> htmlPage(const QModelIndexList &indexes) override;
};

#pragma once

#include "assets/clip.h"
#include "assets/sequence.h"
#include "media/timecode.h"

#include <QList>
#include <QModelIndexList>
#include <QString>

#include <functional>
#include <memory>

//! One item of a dragged project folder, as the editing-system export takes it.
struct DragItem
{
    QString name;
    Kelm::SequencePtr sequence;
    Kelm::ClipPtr clip;
    QList<Kelm::AssetPtr> chainClips;
    Media::Timecode in;
    Media::Timecode out;
    QString comment;
};

//! A dragged project folder with its sub-folders and items.
struct DragFolder
{
    QString name;
    QList<DragFolder> folders;
    QList<DragItem> items;
};

//! What a drag out of the media views needs of the editing-system export: the
//! interchange files it writes into its temporary folder, one path each (empty
//! when none was made). The export registers itself at start-up; until then no
//! interchange file is offered and drags carry the media paths and typed formats.
class MediaDragExport
{
public:
    virtual ~MediaDragExport() = default;

    //! The one export in use (null when none is registered).
    static MediaDragExport *instance();
    //! Installs \a exporter (taking ownership); null removes the current one.
    static void setInstance(std::unique_ptr<MediaDragExport> exporter);

    //! Whether clips with one start time are dragged as one group ("drag-group").
    virtual bool isDragGroupEnabled() const = 0;
    virtual QString createMasterClipFile(const Kelm::ClipPtr &clip) = 0;
    virtual QString createSubClipFile(const Kelm::ClipPtr &clip, const Media::Timecode &in,
                                      const Media::Timecode &out, const QString &name, const QString &comment) = 0;
    virtual QString createLogClipFile(const Kelm::ClipPtr &clip, int logEntryId, const Media::Timecode &in,
                                      const Media::Timecode &out, const QString &name, const QString &comment) = 0;
    virtual QString createMulticamFile(const QList<Kelm::AssetPtr> &chainClips) = 0;
    virtual QString createSequenceFile(const Kelm::SequencePtr &sequence) = 0;
    virtual QString createSequenceGroupFile(const Kelm::SequencePtr &sequence) = 0;
    //! A temporary HTML file describing the rows of \a indexes: the rows are
    //! read when it is called, and what it returns writes the file on a drag's
    //! worker and gives its path (empty when none was made).
    virtual std::function<QString()> htmlPage(const QModelIndexList &indexes) = 0;
};

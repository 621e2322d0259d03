/*
 * Serves the drags of media views, logging panel and tables with files from the NLE drag
 * functions. install() has to run first: it sets the drag flags and the FCP version, then
 * registers one export object and a set of static functions as callbacks. A drag arrives through
 * an override or a callback, is forwarded to the NLE function for its kind, and comes back as an
 * absolute path, where an empty string means no file. HTML pages differ: the rows are read at
 * once, and the page is written when the returned function is called.
 */
#include "nle/nlemediadragexport.h"

#include "nle/aafimportdialog.h"
#include "nle/dragclient.h"
#include "nle/dragexport.h"
#include "nle/dragflags.h"
#include "nle/fcpinterchange.h"
#include "nle/iinterchangeformat.h"
#include "nle/nledragfiles.h"
#include "util/settings.h"
#include "widgets/editingsystemdrag.h"
#include "widgets/projecthandovers.h"
#include "widgets/promiseddragfiles.h"

#include <QDebug>

#include <memory>

namespace {

// Keeps "no file" recognisable: an empty QFileInfo becomes a null string, and any other path is
// made absolute, so that it does not depend on the current directory later.
QString pathOf(const QFileInfo &file)
{
    return file.filePath().isEmpty() ? QString() : file.absoluteFilePath();
}

} // namespace

void NleMediaDragExport::install()
{
    Settings *settings = Settings::instance();
    NLE::setFcpDragAnamorphic(settings->value(Settings::Key("fcp-drag-anamorphic"), true).toBool());
    // The editing system installed here decides the version: this machine's
    // settings file, not the user's settings on the site's database.
    const QVariant stored = settings->value(Settings::Key("fcp-version-nle"), 10, Settings::LocalStore);
    // Text that is not a number reads as 0 and goes through the same writer check as any other
    // value.
    int version = stored.toInt();
    // A version no writer serves would leave every drag without its file.
    if (!std::unique_ptr<NLE::FCP::IInterchangeFormat>(NLE::FCP::createInterchangeFormat(version, 0))) {
        // Prints the stored text and not the converted number, so that a setting of "abc" shows up
        // as "abc" and not as 0.
        qWarning().noquote() << "NleMediaDragExport: \"fcp-version-nle\" holds" << stored.toString()
                             << "which no FCP writer serves; version 10 is used";
        version = 10;
    }
    NLE::FCP::setVersion(version);
    NLE::setDragGroupEnabled(settings->value(Settings::Key("drag-group"), false).toBool());
    MediaDragExport::setInstance(std::make_unique<NleMediaDragExport>());
    PromisedDragFiles::setPreparation(&NLE::prepareDragWorker);
    EditingSystemDrag::setRangeFile(&rangeFile);
    EditingSystemDrag::setHtmlPage(&modelPage);
    EditingSystemDrag::setPlainText([](const QAbstractItemModel *model, const QModelIndexList &indexes) {
        return ::exportToPlainText(model, &indexes);
    });
    // AAF files dropped on a project are imported through the dialog.
    AafImportDialog::registerSettings();
    ProjectHandOvers::setAafImport([](const QString &path, const Kelm::ProjectData &project) {
        // The dialog lives in this call: exec() returns once it is closed, so the hand-over blocks
        // its caller until then.
        AafImportDialog dialog;
        dialog.setProject(path, project);
        dialog.exec();
    });
}

std::function<QString()> NleMediaDragExport::modelPage(const QAbstractItemModel *model, const QModelIndexList &indexes)
{
    // The model is read now. The returned function captures only these rows, neither the model nor
    // the indexes, so it can run after the selection has changed.
    const HtmlRows rows = readHtmlRows(model, &indexes, QString());
    return [rows] { return writeHtmlFile(rows); };
}

QString NleMediaDragExport::rangeFile(int clipId, int logEntryId, const Media::Timecode &in,
                                      const Media::Timecode &out, const QString &name, const QString &comment)
{
    const Kelm::ClipPtr clip = Kelm::Clip::get(clipId, Kelm::Clip::Synchronous);
    if (!clip)
        return QString();
    // A range whose log entry is not stored yet goes as a plain subclip.
    if (logEntryId > 0)
        return pathOf(NLE::createLogClipFile(clip, logEntryId, in, out, name, comment));
    return pathOf(NLE::createSubClipFile(clip, in, out, name, comment));
}

bool NleMediaDragExport::isDragGroupEnabled() const
{
    return NLE::isDragGroupEnabled();
}

QString NleMediaDragExport::createMasterClipFile(const Kelm::ClipPtr &clip)
{
    // Asked before the writer, so that a clip without a possible master clip file ends as an empty
    // path and nothing is written.
    if (!NLE::canCreateMasterClipFile(clip))
        return QString();
    return pathOf(NLE::createMasterClipFile(clip));
}

QString NleMediaDragExport::createSubClipFile(const Kelm::ClipPtr &clip, const Media::Timecode &in,
                                              const Media::Timecode &out, const QString &name,
                                              const QString &comment)
{
    return pathOf(NLE::createSubClipFile(clip, in, out, name, comment));
}

QString NleMediaDragExport::createLogClipFile(const Kelm::ClipPtr &clip, int logEntryId, const Media::Timecode &in,
                                              const Media::Timecode &out, const QString &name,
                                              const QString &comment)
{
    return pathOf(NLE::createLogClipFile(clip, logEntryId, in, out, name, comment));
}

QString NleMediaDragExport::createMulticamFile(const QList<Kelm::AssetPtr> &chainClips)
{
    Kelm::ClipPtrList clips;
    for (const Kelm::AssetPtr &asset : chainClips) {
        // Null assets and assets that are not clips drop out here. The rest keep their order, and
        // the list handed on can be shorter than the chain, or empty.
        if (auto *clip = qobject_cast<Kelm::Clip *>(asset.data()))
            clips.append(Kelm::ClipPtr(clip));
    }
    return pathOf(NLE::createMulticamFile(clips));
}

QString NleMediaDragExport::createSequenceFile(const Kelm::SequencePtr &sequence)
{
    return pathOf(NLE::createSequenceFile(sequence));
}

QString NleMediaDragExport::createSequenceGroupFile(const Kelm::SequencePtr &sequence)
{
    return pathOf(NLE::createSequenceGroupFile(sequence));
}

std::function<QString()> NleMediaDragExport::htmlPage(const QModelIndexList &indexes)
{
    // first() must not be called on an empty list. The caller still gets a function it can call,
    // one that gives a null string. Otherwise the model of the first index is used for all rows,
    // so the indexes have to come from one model.
    if (indexes.isEmpty())
        return [] { return QString(); };
    return modelPage(indexes.first().model(), indexes);
}

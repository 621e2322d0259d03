#include "logging/kelmcmdaddlog.h"

#include "logging/loglist.h"
#include "widgets/kelmsignals.h"

#include <QCoreApplication>
#include <QDebug>

class KelmCmdAddLogPrivate
{
public:
    Logging::LogListEntry entry;
};

KelmCmdAddLog::KelmCmdAddLog(const Media::Timecode &in)
    : KelmCmd(QCoreApplication::translate("KelmCmdAddLog", "Add Log"), 1, -1), d(new KelmCmdAddLogPrivate)
{
    d->entry.setInTime(in);
}

KelmCmdAddLog::KelmCmdAddLog(const Logging::LogListEntry &source)
    : KelmCmd(QCoreApplication::translate("KelmCmdAddLog", "Add Log"), 1, -1), d(new KelmCmdAddLogPrivate)
{
    Logging::LogListEntry &entry = d->entry;
    entry.setInTime(source.inTime());
    entry.setOutTime(source.outTime());
    entry.setRating(source.rating());
    entry.setName(source.name());
    entry.setComment(source.comment());
    entry.setColor(source.color());
    entry.setCustomValues(source.customValues());
    entry.setThumbnailName(source.thumbnailName());
    entry.clearModified();
}

KelmCmdAddLog::~KelmCmdAddLog()
{
    delete d;
}

Logging::LogListEntry KelmCmdAddLog::entry() const
{
    return d->entry;
}

void KelmCmdAddLog::doRedo()
{
    Logging::LogList *list = Logging::LogList::instance();
    if (!list) {
        qWarning() << "KelmCmdAddLog::redo: no log list";
        return;
    }
    const int id = list->addEntry(d->entry, d->entry.id() < 0 ? -1 : d->entry.id());
    if (id < 0)
        return;
    d->entry = list->entry(id);
    // A row is added without the picture it is given (the list takes the
    // player's), so the step keeps none: with it, the history would hold a
    // picture for every entry typed long after the rows are gone.
    d->entry.takePictures({});
    emit KelmSignals::instance()->signalLogAdded(id);
    setEntityId(id);
}

void KelmCmdAddLog::doUndo()
{
    Logging::LogList *list = Logging::LogList::instance();
    if (!list)
        return;
    const int id = d->entry.id();
    list->removeEntry(id);
    emit KelmSignals::instance()->signalLogRemoved(id);
}

// The custom-field editors first: the record field number Kelm::CustomField of
// the database headers hides the class of that name once it is declared.
#include "widgets/customui/customuiwidget.h"

#include "logging/kelmcmdupdatelog.h"

#include "logging/loglist.h"
#include "widgets/kelmsignals.h"

#include <QCoreApplication>

class KelmCmdUpdateLogPrivate
{
public:
    Logging::LogListEntry before;
    Logging::LogListEntry after;
    QString fieldKey;
    QVariant oldValue;
    QVariant newValue;

    //! Whether the step gives the entry another picture. Only then do the
    //! snapshots keep pictures: an entry's picture is some 200 KB, and a step
    //! that leaves it as it is (a comment, a rating, a range) has it back from
    //! the entry itself. Kept, it would outlive the row by the whole history,
    //! a picture for every entry typed, once the logger opens another clip.
    bool changesPicture = false;

    void keepPicturesWhenChanged()
    {
        // A step without a picture of its own (a range moved by the keys) leaves
        // the entry's: a redo sets no null picture.
        const QImage picture = after.record(-1).thumbnailImage();
        changesPicture = !picture.isNull() && !(before.record(-1).thumbnailImage() == picture);
        if (!changesPicture) {
            before.takePictures({});
            after.takePictures({});
        }
    }

    bool changesIn() const { return !(before.inTime() == after.inTime()); }
    bool changesOut() const { return !(before.outTime() == after.outTime()); }
    bool changesMark() const { return !(before.markTime() == after.markTime()); }
};

namespace {

QString updateText()
{
    return QCoreApplication::translate("KelmCmdUpdateLog", "Update Log");
}

Logging::LogListEntry entryOf(int id)
{
    Logging::LogList *list = Logging::LogList::instance();
    return list ? list->entry(id) : Logging::LogListEntry();
}

} // namespace

KelmCmdUpdateLog::KelmCmdUpdateLog(int id, const QString &name, const QString &event, const QString &comment)
    : KelmCmd(updateText(), 3, id), d(new KelmCmdUpdateLogPrivate)
{
    d->before = d->after = entryOf(id);
    if (name == d->before.name() && event == d->before.event() && comment == d->before.comment()) {
        setValid(false);
        return;
    }
    d->after.setName(name);
    d->after.setEvent(event);
    d->after.setComment(comment);
    d->keepPicturesWhenChanged();
}

KelmCmdUpdateLog::KelmCmdUpdateLog(int id, const QString &comment)
    : KelmCmd(updateText(), 3, id), d(new KelmCmdUpdateLogPrivate)
{
    d->before = d->after = entryOf(id);
    if (comment == d->before.comment()) {
        setValid(false);
        return;
    }
    d->after.setComment(comment);
    d->keepPicturesWhenChanged();
}

KelmCmdUpdateLog::KelmCmdUpdateLog(int id, const QString &fieldKey, const QVariant &value)
    : KelmCmd(updateText(), 3, id), d(new KelmCmdUpdateLogPrivate)
{
    d->before = d->after = entryOf(id);
    setValid(false);
    d->fieldKey = fieldKey;
    const QVariantMap values = d->before.customValues();
    d->oldValue = values.contains(fieldKey) ? values.value(fieldKey) : QVariant();
    // Exactly: QVariant takes 0.3 for 0.30000000000000004, and -0 for 0.
    if (!CustomUIWidget::sameValue(value, d->oldValue)) {
        d->newValue = value;
        setValid(true);
    }
    d->keepPicturesWhenChanged();
}

KelmCmdUpdateLog::KelmCmdUpdateLog(int id, const Media::Timecode &in, const Media::Timecode &out,
                                   const QImage &thumbnail)
    : KelmCmd(updateText(), 3, id), d(new KelmCmdUpdateLogPrivate)
{
    d->before = d->after = entryOf(id);
    if (in == d->before.inTime() && out == d->before.outTime()) {
        setValid(false);
        return;
    }
    d->after.setInTime(in);
    d->after.setOutTime(out);
    if (thumbnail != d->before.record(-1).thumbnailImage())
        d->after.setThumbnailImage(thumbnail);
    d->keepPicturesWhenChanged();
}

KelmCmdUpdateLog::KelmCmdUpdateLog(int id, int rating, const QColor &colour)
    : KelmCmd(updateText(), 3, id), d(new KelmCmdUpdateLogPrivate)
{
    d->before = d->after = entryOf(id);
    if (rating == d->before.rating() && colour == d->before.color()) {
        setValid(false);
        return;
    }
    d->after.setRating(rating);
    d->after.setColor(colour);
    d->keepPicturesWhenChanged();
}

KelmCmdUpdateLog::~KelmCmdUpdateLog()
{
    delete d;
}

Logging::LogListEntryList KelmCmdUpdateLog::snapshots() const
{
    return { d->before, d->after };
}

bool KelmCmdUpdateLog::mergeWith(const QUndoCommand *other)
{
    if (other->id() != 3)
        return false;
    const auto *next = static_cast<const KelmCmdUpdateLog *>(other);
    if (next->d->after.id() != d->after.id())
        return false;
    const bool merge = (d->changesIn() && next->d->changesIn()) || (d->changesOut() && next->d->changesOut())
                       || (d->changesMark() && next->d->changesMark());
    if (!merge)
        return false;
    // The picture before the first step and after the last: a step that left
    // the picture as it was hands on the one its neighbour saw.
    Logging::LogListEntry after = next->d->after;
    if (!next->d->changesPicture)
        after.takePictures(d->after);
    if (!d->changesPicture)
        d->before.takePictures(next->d->before);
    d->after = after;
    d->changesPicture = d->changesPicture || next->d->changesPicture;
    return true;
}

void KelmCmdUpdateLog::apply(const Logging::LogListEntry &target, bool onlyChanges)
{
    Logging::LogList *list = Logging::LogList::instance();
    if (!list)
        return;
    const Logging::LogListEntry &other = onlyChanges ? d->before : d->after;
    const int id = target.id();
    auto differs = [&](bool changed) { return !onlyChanges || changed; };
    const bool setIn = differs(!(target.inTime() == other.inTime()));
    const bool setOut = differs(!(target.outTime() == other.outTime()));
    // The table keeps the in point before the out point at every step: a range
    // moved past its present out point takes its new out point first.
    const Media::Timecode presentOut = list->entry(id).outTime();
    const bool outFirst = setIn && setOut && !target.inTime().frameRate().isNull()
                          && !presentOut.frameRate().isNull() && !(target.inTime() < presentOut);
    if (outFirst)
        list->setOutTime(target.outTime(), id, true);
    if (setIn)
        list->setInTime(target.inTime(), id, true);
    if (setOut && !outFirst)
        list->setOutTime(target.outTime(), id, true);
    if (differs(!(target.markTime() == other.markTime())))
        list->setMarkTime(target.markTime(), id);
    if (differs(target.name() != other.name()))
        list->setName(target.name(), id);
    if (differs(target.event() != other.event()))
        list->setEvent(target.event(), id);
    if (differs(target.comment() != other.comment()))
        list->setComment(target.comment(), id);
    if (differs(target.color() != other.color()))
        list->setColor(target.color(), id);
    if (differs(target.rating() != other.rating()) && target.rating() > 0)
        list->setRating(target.rating(), id);
    if (!d->changesPicture) {
        // The step left the picture as it was: the entry's own is the one it had.
        if (!onlyChanges)
            list->setThumbnail(list->entry(id).record(-1).thumbnailImage(), id);
        return;
    }
    const QImage image = target.record(-1).thumbnailImage();
    if (onlyChanges ? (image != other.record(-1).thumbnailImage() && !image.isNull()) : true)
        list->setThumbnail(image, id);
}

void KelmCmdUpdateLog::doRedo()
{
    Logging::LogList *list = Logging::LogList::instance();
    if (!list)
        return;
    if (!d->fieldKey.isEmpty())
        list->setCustomData(d->fieldKey, d->newValue, d->after.id());
    else
        apply(d->after, true);
    emit KelmSignals::instance()->signalLogUpdated(d->after.id());
}

void KelmCmdUpdateLog::doUndo()
{
    Logging::LogList *list = Logging::LogList::instance();
    if (!list)
        return;
    if (!d->fieldKey.isEmpty())
        list->setCustomData(d->fieldKey, d->oldValue, d->before.id());
    else
        apply(d->before, false);
    emit KelmSignals::instance()->signalLogUpdated(d->before.id());
}

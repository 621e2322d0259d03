#pragma once

#include "logging/loglistentry.h"

#include <QObject>
#include <QVariant>

namespace Logging {

//! The log list as the undo commands, the timeline, the item delegate and the main
//! window see it. An id is the local id of a row; -1 stands for the current row
//! wherever an operation takes it. Every setter goes through the table model's
//! edit path, so its value rules and its write-back apply.
class LogList : public QObject
{
    Q_OBJECT

public:
    explicit LogList(QObject *parent = nullptr);
    ~LogList() override;

    //! The list the commands act on (the logging panel registers itself); null
    //! before it exists.
    static LogList *instance();
    static void setInstance(LogList *list);

    virtual int entryCount() const = 0;
    virtual LogListEntry entryAt(int row) const = 0;
    virtual LogListEntry entry(int id) const = 0;
    virtual LogListEntryList selectedEntries() const = 0;
    virtual int currentRow() const = 0;
    virtual void selectEntry(int id) = 0;
    virtual void setActiveEntry(int dbId) = 0;
    virtual int activeEntryId() const = 0;
    virtual void selectEntryByDbId(int dbId) = 0;
    virtual void previousEntry() = 0;
    virtual void nextEntry(bool selectOnly) = 0;
    virtual int addEntry(const LogListEntry &entry, int id) = 0;
    virtual bool removeEntry(int id) = 0;
    virtual int removeCurrentEntry() = 0;
    virtual void setInTime(const Media::Timecode &time, int id, bool keepThumbnail) = 0;
    virtual void setMarkTime(const Media::Timecode &time, int id) = 0;
    virtual void setOutTime(const Media::Timecode &time, int id, bool keepThumbnail) = 0;
    virtual void setName(const QString &name, int id) = 0;
    virtual void setComment(const QString &comment, int id) = 0;
    virtual void setRating(int rating, int id) = 0;
    //! The thumbnail of the entry \a id (the current row for -1): a picture taken
    //! for one entry never lands on another that became current meanwhile.
    virtual void setThumbnail(const QImage &image, int id = -1) = 0;
    virtual void setEvent(const QString &event, int id) = 0;
    virtual void setColor(const QColor &color, int id) = 0;
    //! The panel follows the template through the signal hub instead.
    virtual void setTemplate(int templateId) = 0;
    virtual void setCustomData(const QString &key, const QVariant &value, int id) = 0;
    virtual QVariant customData(const QString &key, int id) const = 0;
    virtual void setFieldLocked(const QString &field, bool locked) = 0;
    virtual bool isFieldLocked(const QString &field) const = 0;
    virtual void editComment() = 0;
    virtual bool isVisible() const = 0;

signals:
    void entriesSelected(const Logging::LogListEntryList &entries);
    //! The rows were read again as a whole (the target's entries loaded, or a
    //! new target): whoever shows them reads them all again. Single edits and
    //! other clients' changes come through the signal hub instead.
    void entriesReloaded();
    void entryActivated(const Logging::LogListEntry &entry);
};

} // namespace Logging

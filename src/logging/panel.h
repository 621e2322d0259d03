#pragma once

#include "data/capturedescription.h"
#include "data/markerdata.h"
#include "logging/loggingmodel.h"
#include "logging/loglist.h"
#include "widgets/abstracttextzoominterface.h"

#include <functional>

class PreviewInterface;
class QTableView;

namespace Logging {

class LogDataProviderInterface;
class LogDefaultValueProviderInterface;
class LoggingModel;
class LoggingSortModel;
class LoggingModelItemDelegate;

//! The log-entry table of the window and the one log list: everything that reads
//! or changes log entries goes through its operations, which write the table
//! model's cells (and so its write-back). It is no widget: it lays out the
//! container the main window gives it with its table view.
class Panel : public LogList, public AbstractTextZoomInterface
{
    Q_OBJECT

public:
    //! The container widget laid out by the first instance(); call it before.
    static void setParentWidget(QWidget *widget);
    static Panel *instance();
    //! A panel of its own laying out \a container (the window uses instance()).
    explicit Panel(QWidget *container, QObject *parent = nullptr);
    ~Panel() override;

    void setDataProvider(LogDataProviderInterface *provider);
    void setDefaultValueProvider(LogDefaultValueProviderInterface *provider);
    void setColumnVisible(int column, bool visible);
    //! Takes the table's columns as they stand for its default layout, then
    //! restores the ones the user left (order and widths); the columns the
    //! program hides stay hidden.
    void restoreHeaderState();
    //! Puts the table's columns back to their default layout and keeps that.
    void resetHeaderState();
    //! The width of the In and Out columns: a timecode with room to spare,
    //! or, with \a least, the least the table keeps them at (a window on a
    //! small screen takes the rest for its other panels).
    int timecodeColumnWidth(bool least = false) const;
    //! The width the default layout gives the comments.
    int commentColumnWidth() const;
    //! Imports records made elsewhere as undoable additions (one step for the
    //! lot): options low byte "replace existing" (records with the times of an
    //! entry update it), high byte "absolute times" (else offsets from the
    //! start). Records outside the shown sequence are skipped.
    void addLogEntries(const QList<Kelm::LogEntryData> &records, quint16 options);
    //! Capture markers imported the same way, as entries at the markers' times;
    //! a marker without colour takes the colour of new entries.
    void addMarkers(const QList<Kelm::OldCaptureMarker> &markers, quint16 options);
    //! The LOG button: an entry at the preview's current time, after closing the
    //! open out point of the last entry (in the table's own order) at that time
    //! when \a closeLastEntry is set. Nothing without a target or a time.
    void addLogAtCurrentTime(bool closeLastEntry = true);
    //! With "logging/confirm-in-out-change" on, asks the user (a modal question)
    //! whether a new entry or a move of in, out or mark points may go ahead;
    //! true when it may. Asked before the change's undo step is pushed: never
    //! from inside an undo or redo, where it answers true.
    static bool confirmInOutChange();
    Kelm::SequencePtr sequence() const;
    PreviewInterface *previewInterface() const;
    //! Live logging against the captures chosen in the capture view: one
    //! logging sequence over their ids, so that every entry typed from now on
    //! is stored once for each of them. It is named after the last capture's
    //! clip and starts at its start, until the database, asked off the GUI
    //! thread, gives the first capture's start: that one wins. The captures
    //! chosen already change nothing; none clears the target. Returns the
    //! sequence logged against.
    Kelm::SequencePtr setLiveCaptures(const QList<CaptureDescription> &captures);
    //! Where the stored start of a capture comes from (the database unless
    //! set); an invalid timecode means none is stored. Runs on a worker thread.
    using CaptureStartSource = std::function<Media::Timecode(int captureId)>;
    static void setCaptureStartSource(CaptureStartSource source);
    QList<CaptureDescription> liveCaptures() const;

    LoggingModel *model() const;
    LoggingSortModel *sortModel() const;
    QTableView *tableView() const;
    LoggingModelItemDelegate *delegate() const;

    int entryCount() const override;
    LogListEntry entryAt(int row) const override;
    LogListEntry entry(int id) const override;
    LogListEntryList selectedEntries() const override;
    int currentRow() const override;
    void selectEntry(int id) override;
    void setActiveEntry(int dbId) override;
    int activeEntryId() const override;
    void selectEntryByDbId(int dbId) override;
    void previousEntry() override;
    void nextEntry(bool selectOnly) override;
    int addEntry(const LogListEntry &entry, int id) override;
    bool removeEntry(int id) override;
    int removeCurrentEntry() override;
    void setInTime(const Media::Timecode &time, int id, bool keepThumbnail) override;
    void setMarkTime(const Media::Timecode &time, int id) override;
    void setOutTime(const Media::Timecode &time, int id, bool keepThumbnail) override;
    void setName(const QString &name, int id) override;
    void setComment(const QString &comment, int id) override;
    void setRating(int rating, int id) override;
    void setThumbnail(const QImage &image, int id = -1) override;
    void setEvent(const QString &event, int id) override;
    void setColor(const QColor &color, int id) override;
    void setTemplate(int templateId) override;
    void setCustomData(const QString &key, const QVariant &value, int id) override;
    QVariant customData(const QString &key, int id) const override;
    void setFieldLocked(const QString &field, bool locked) override;
    bool isFieldLocked(const QString &field) const override;
    void editComment() override;
    bool isVisible() const override;

    virtual LogListEntry currentEntry() const;
    virtual void selectPreviousRow();
    virtual void selectNextRow();
    virtual void editColumn(int column);

    bool increaseFontSize() override;
    bool decreaseFontSize() override;

public slots:
    void setSequence(const Kelm::SequencePtr &sequence);
    void setSequences(const Kelm::SequencePtrList &sequences);
    void setInterface(PreviewInterface *preview);

signals:
    void entryAdded(Logging::LogListEntry *entry);
    void aboutToReset();
    void loadItem();

private:
    class PanelPrivate;
    PanelPrivate *d;
};

} // namespace Logging

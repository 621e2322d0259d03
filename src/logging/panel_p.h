#pragma once

#include "logging/panel.h"

#include "media/aspectratio.h"

#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QUrl>

class QLabel;
class QShortcut;
class QVBoxLayout;

namespace Logging {

class Panel::PanelPrivate : public QObject
{
    Q_OBJECT

public:
    PanelPrivate(Panel *panel, QWidget *container);

    void configureTable();
    void resizeColumn(int column);
    void resizeColumns();
    int timecodeWidth() const;
    int leastTimecodeWidth() const;
    //! Column \a column's width, brought back within the time columns' range.
    int keptTimecodeWidth(int column) const;
    int thumbnailHeight() const;
    void adjustRowHeight(int viewRow, const QString &comment);
    void adjustRowHeights();
    void saveHeaderState();
    void selectRow(int viewRow);
    //! The single selected view row; -1 for none or several.
    int selectedRow() const;
    int viewRowOf(int id) const;
    QModelIndex sourceIndex(int id, int column) const;
    QImage thumbnail() const;
    bool hasTarget() const;
    //! The capture id the shown sequence's entries are stored under.
    int logId() const;
    void reload();
    //! Takes the database's start of \a captureId for \a live when it differs
    //! from the \a reported one.
    void preferStoredStart(const Kelm::SequencePtr &live, int captureId, const Media::Timecode &reported);
    //! Closes the open out point of model row \a closeRow (none for -1) at the
    //! preview's time and adds an entry there; false without a time or when refused.
    bool addAtCurrentTime(int closeRow);
    void importLogEntries(QList<Kelm::LogEntryData> records, quint16 options, const QString &macroText);
    static QList<int> highlightKeys();
    static Media::AspectRatio aspectRatio();

    QVBoxLayout *layout = nullptr;
    QTableView *table = nullptr;
    //! Says while the table's stored entries are read, or could not be.
    QLabel *loadStateLine = nullptr;
    Panel *q;
    QPointer<QWidget> container;
    LoggingSortModel *sortModel = nullptr;
    LoggingModel *model = nullptr;
    Kelm::SequencePtr sequence;
    bool sequenceValid = false;
    Kelm::SequencePtrList sequences;
    QList<CaptureDescription> liveCaptures;
    bool settingLiveCaptures = false;
    QPointer<PreviewInterface> preview;
    bool keepSelectionVisible = false;
    bool importing = false;
    QList<int> importedIds;
    QSet<QString> lockedFields;
    QByteArray headerState;
    //! The columns before a stored layout was restored.
    QByteArray defaultHeaderState;
    QList<int> hiddenColumns;
    QShortcut *deleteShortcut = nullptr;
    LoggingModelItemDelegate *delegate = nullptr;
    bool configuring = false;
    //! Coalesces the fits of the name column that rows and resizes ask for.
    QTimer *nameFit = nullptr;
    //! Coalesces the refits of the row heights that rows read in ask for.
    QTimer *rowFit = nullptr;
    //! The table's viewport, told apart in the event filter without asking the table.
    QObject *tableViewport = nullptr;
    //! Widens the name column to its names, no further than the room that
    //! keeps the comment column in view.
    void fitNameColumn();
    //! Hides the columns the program hides, shows the others.
    void applyHiddenColumns();

public slots:
    void onSectionResized(int section, int oldSize, int newSize);
    void onSectionMoved();
    void onSortIndicatorChanged();
    void onAspectRatioChanged();
    void onHighlightsChanged();
    void onDeleteShortcutActivated();
    void onDeletionRefused(int count);
    void onDoubleClicked();
    void onTableSelectionChanged();
    void onCustomContextMenuRequested(const QPoint &point);
    void onTemplateChanged();
    void onImport();
    void doImport(const QString &filePath);
    void onFilesDropped(const QList<QUrl> &urls);
    void onExport();
    void onSelectEntryUI(Logging::LogListEntry *entry);
    void onModelReset();
    void onRemoteLogEntryChangeStart();
    void onRemoteLogEntryChangeEnd();
    void onSequenceValidChanged(bool valid);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

} // namespace Logging

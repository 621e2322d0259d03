#pragma once

#include "data/capturedescription.h"

#include <QExplicitlySharedDataPointer>
#include <QMainWindow>

#include <functional>

class AssetEntry;
class CaptureDescription;
class QDockWidget;

namespace Kelm {
class Clip;
class OldCaptureMarker;
class Sequence;
} // namespace Kelm

//! The logging client's main window: the capture preview with its IN, OUT and
//! LOG buttons in the middle, six dock panels around it (media browser, capture
//! view, logging, timeline, predefined marks, fields), the "Shortcuts" toolbar
//! and a context menu. It keeps its layout per user in the settings, can lock
//! its docks in place and deletes itself when closed, which ends the run.
class Logger : public QMainWindow
{
    Q_OBJECT

public:
    class LoggerPrivate;

    explicit Logger(QWidget *parent = nullptr);
    ~Logger() override;

    //! The docks in the order they are built.
    QList<QDockWidget *> docks() const;
    //! Whether the docks are locked in place.
    bool docksLocked() const;
    void setDocksLocked(bool locked);
    //! 0 file logging, 1 live logging.
    int loggingMode() const;
    //! Shows the docks of file (0) or live (1) logging.
    void setLoggingMode(int mode);
    //! File logging against a clip (played as a sequence wrapping it) or a
    //! sequence: the preview plays it, the logging table and the timeline log
    //! against it. Neither clears the target. A clip without a capture (a
    //! camera card's) is played alone and is no target.
    void chooseLoggingTarget(const QExplicitlySharedDataPointer<Kelm::Clip> &clip,
                             const QExplicitlySharedDataPointer<Kelm::Sequence> &sequence = {});
    //! What choosing an entry in the media browser does: file logging against
    //! its sequence, or its clip, played from the log entry it names (selected
    //! in the table) or else from the clip's start.
    void chooseEntry(const AssetEntry &entry);
    //! Live logging against the captures chosen in the capture view (its
    //! selectedCapturesChanged): the logging table, the timeline and the fields
    //! log against all of them, so that an entry reaches every capture. The
    //! captures chosen already change nothing; none clears the target. Only in
    //! live logging.
    void chooseLiveCaptures(const QList<CaptureDescription> &captures);
    //! Returns the docks to the layout of this run's first show.
    void resetLayout();
    //! Puts the text on the clipboard and pastes it into the focused text field
    //! (a line edit, text edit or plain text edit); other widgets get nothing and
    //! the clipboard keeps its content. Returns whether the text was pasted.
    static bool pasteIntoTextField(QWidget *focus, const QString &text);

    //! Ends the background loads the window's panels started (the template
    //! registry's may still wait for the metadata service), at the end of the run.
    static void finishBackgroundWork();

    //! Forgets that a window was shown before in this process (each test starts
    //! like a new run).
    static void resetFirstShowForTest();

    //! Stores one capture marker set with the marker key; runs on a worker.
    using CaptureMarkerStore = std::function<bool(Kelm::OldCaptureMarker &marker)>;
    //! Where those markers go: the database unless a test puts a stand-in
    //! (an empty store puts the database back).
    static void setCaptureMarkerStoreForTest(CaptureMarkerStore store);

signals:
    //! The captures chosen in the capture view: what live logging logs against
    //! (the selected capture, or the ticked ones in ganged mode; empty for none).
    void liveCapturesChosen(const QList<CaptureDescription> &captures);

protected:
    void paintEvent(QPaintEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    LoggerPrivate *d;
};

// Closing the main window and quitting: the last entries, edits and layout stored within a bound.
#include "logger/logger_p.h"

#include "logger/startup.h"
#include "ingest/server.h"
#include "ingest/servers.h"
#include "logging/writejournal.h"
#include "logger/clipeditjournal.h"
#include "assets/assetregister.h"
#include "session/adminserver.h"
#include "widgets/customui/customui.h"

namespace {

// How long closing the window waits for the last entries to be stored.
constexpr int quitFlushMs = 1500;
// The clips' last send at the quit runs beside the log entries' flush and may
// take this much longer than it: together they keep the close within seconds
// when the service does not answer, and a service that answers slowly (a new
// TLS connection on a busy machine) still gets the edits. The end's bound
// counts from the close, so the whole quit keeps its bound whatever they take.
constexpr int clipSendMs = 1000;
// The journal's write of what those left is local: it gets what is left of the
// close's time, and at least this (the end of the run writes it again).
constexpr int journalWriteMs = 100;

} // namespace

void Logger::LoggerPrivate::onQuit()
{
    qDebug() << "Logger::onQuit";
    q->close();
}

void Logger::finishBackgroundWork()
{
    CustomUI::shutdownInstance(3000);
}

void Logger::closeEvent(QCloseEvent *event)
{
    qDebug() << "Logger::closeEvent";
    Startup::quitBegins();
    // Clip edits the service refused or did not answer get one more send, off
    // this thread and beside the entries' flush below; what it still does not
    // take is named in the log and kept in the journal for the next start, as
    // are sequence-entry changes on their way.
    Kelm::AssetRegister *assets = Kelm::AssetRegister::instance();
    const Kelm::AssetRegister::LastSend clipSend = assets ? assets->startLastSend() : Kelm::AssetRegister::LastSend();
    const QDeadlineTimer clipSendDeadline(quitFlushMs + clipSendMs);
    // What was typed last is stored now while the service answers; what it does
    // not take within the bound is kept in the journal, never waited for.
    if (d->loggingPanel)
        d->loggingPanel->model()->flush(quitFlushMs);
    Logging::WriteJournal *journal = Logging::WriteJournal::instance();
    if (assets) {
        const QStringList unsent = clipSend.finish(clipSendDeadline);
        if (ClipEditJournal *clipEdits = ClipEditJournal::instance())
            clipEdits->keepUnsent();
        if (!unsent.isEmpty()) {
            qWarning() << "Logger::closeEvent: the metadata service did not store the edits of" << unsent.size()
                       << "clips:" << unsent << (journal->isOpen() ? "- kept for the next start" : "");
        }
    }
    journal->flush(qMax<int>(journalWriteMs, int(clipSendDeadline.remainingTime())));
    // Nobody may be there to read a box (a desktop's logout closes the window):
    // the next start tells the user of what waits.
    const int kept = journal->pendingCount();
    if (kept > 0 && journal->isOpen()) {
        qWarning() << "Logger::closeEvent:" << kept << "changes wait for the metadata service; kept in"
                   << journal->fileName();
    }
    // The table lets go of its sequence, and the preview of its live source while
    // the ingest connections are still up: the server then drops the preview's
    // output module (sent, not waited for) before the logout below.
    if (d->loggingPanel)
        d->loggingPanel->setSequence(Kelm::SequencePtr());
    if (d->preview)
        d->preview->clearLivePreview();
    // Log out of and unmount on every ingest server before the admin session ends.
    Ingest::Servers::instance()->stopMonitoring();
    Admin::Server::instance()->shutdown();
    Settings *settings = Settings::instance();
    settings->setValue(windowKey, saveGeometry(), Settings::DatabaseStore);
    settings->setValue(fullScreenKey, bool(windowState() & Qt::WindowFullScreen), Settings::DatabaseStore);
    settings->setValue(layoutKey, saveState(0), Settings::DatabaseStore);
    settings->setValue(lockedKey, d->lockAction->isChecked(), Settings::DatabaseStore);
    settings->setValue(loggingModeKey, d->loggingMode, Settings::DatabaseStore);
    if (centralWidget() && centralWidget()->isVisible()) {
        const QSize size = centralWidget()->size();
        settings->setValue(previewRectKey, QStringLiteral("%1,%2").arg(size.width()).arg(size.height()),
                           Settings::DatabaseStore);
        settings->setValue(windowWidthKey, width(), Settings::DatabaseStore);
    }
    // Written by the settings' own thread: a database that does not answer must
    // not hold the window; what it has not taken by the end of the run is kept
    // for the next start.
    settings->syncWithoutWaiting();
    QMainWindow::closeEvent(event);
}

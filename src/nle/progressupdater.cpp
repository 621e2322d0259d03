/*
 * Shows the progress of one AAF import in a bar and a label. registerWith() subscribes to a
 * message handler, setActive() opens and closes the window in which messages count, and
 * handleMessage() filters by key, activity and file name before it touches the widgets.
 */
#include "nle/progressupdater.h"

#include "services/messages/systemmessagehandler.h"

#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>

ProgressUpdater::ProgressUpdater(QProgressBar *bar, QLabel *label, const QString &filePath)
    : QObject(bar), m_bar(bar), m_label(label), m_filePath(filePath)
{
}

ProgressUpdater::~ProgressUpdater()
{
    // The guarded pointer is null if the handler was destroyed first.
    if (m_handler)
        m_handler->unregisterHandler(this);
}

void ProgressUpdater::registerWith(SystemMessageHandler *handler)
{
    if (m_handler)
        m_handler->unregisterHandler(this);
    m_handler = handler;
    if (m_handler)
        m_handler->registerHandler(this);
}

bool ProgressUpdater::handleMessage(const QString &key, const QVariant &value)
{
    if (key != QLatin1String("aaf:import"))
        return false;
    // A message with the import key returns true even when it is ignored.
    if (!m_active)
        return true;
    const Progress progress = parse(value.toString());
    // Only file names are compared, so /a/x.aaf matches /b/x.aaf. A message without a file passes.
    if (!progress.file.isEmpty() && QFileInfo(progress.file).fileName() != QFileInfo(m_filePath).fileName())
        return true;
    if (m_bar)
        m_bar->setValue(progress.percent);
    if (m_label) {
        // The label lays out all it is given on this thread: a server's text
        // of megabytes held the dialog seconds. A longer text is cut.
        constexpr int maxShown = 1000;
        const QString message = progress.message.size() > maxShown
                                    ? progress.message.left(maxShown) + QChar(0x2026)
                                    : progress.message;
        m_label->setText(message + QLatin1Char(' ') + m_filePath);
    }
    return true;
}

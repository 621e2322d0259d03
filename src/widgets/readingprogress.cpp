/*
 * Couples a background reading to a progress row. start() hands the work to the worker and shows
 * the row, a timer polls the progress function on the row's own thread, and the end of the work
 * hides the row again. Since the work and the progress function run on different threads, what
 * they share must be guarded by the caller.
 */
#include "widgets/readingprogress.h"

#include "util/backgroundwork.h"

#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

ReadingProgress::ReadingProgress(QWidget *parent)
    : QWidget(parent), m_work(new Util::BackgroundWork(this)), m_bar(new QProgressBar(this)),
      m_stop(new QPushButton(tr("Stop"), this)), m_timer(new QTimer(this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_bar->setObjectName(QStringLiteral("progressBar"));
    m_stop->setObjectName(QStringLiteral("pushButton_Stop"));
    // Return in the dialog's fields must not stop the reading.
    m_stop->setAutoDefault(false);
    layout->addWidget(m_bar);
    layout->addWidget(m_stop);
    m_timer->setInterval(100);
    connect(m_timer, &QTimer::timeout, this, &ReadingProgress::showProgress);
    connect(m_stop, &QPushButton::clicked, this, [this] {
        // The reading ends at its next read; what it found is dropped.
        m_work->requestStop();
        m_stop->setEnabled(false);
    });
    connect(m_work, &Util::BackgroundWork::finished, this, [this] {
        // The row is put away before finished() goes out, so a listener that starts the next
        // reading from it does not have its row hidden again.
        setRunning(false);
        emit finished();
    });
    hide();
}

ReadingProgress::~ReadingProgress()
{
    // Cancels the work directly, as cancel() would also emit runningChanged() from an object being
    // destroyed.
    m_work->cancel();
}

void ReadingProgress::start(const std::function<void()> &work, const std::function<Progress()> &progress)
{
    m_progress = progress;
    m_work->start(work);
    setRunning(true);
}

void ReadingProgress::cancel()
{
    m_work->cancel();
    setRunning(false);
}

bool ReadingProgress::isRunning() const
{
    return m_work->isRunning();
}

bool ReadingProgress::wasStopped() const
{
    return m_work->stopRequested();
}

void ReadingProgress::setRunning(bool running)
{
    m_stop->setEnabled(running);
    // An empty range shows a busy bar until the first progress arrives.
    m_bar->setRange(0, 0);
    setVisible(running);
    if (running)
        m_timer->start();
    else
        m_timer->stop();
    // Sent on each call, even if the state is the same: cancel() with nothing running still
    // reports false.
    emit runningChanged(running);
}

void ReadingProgress::showProgress()
{
    if (!m_progress)
        return;
    const Progress at = m_progress();
    m_bar->setFormat(at.format);
    if (at.total <= 0) {
        m_bar->setRange(0, 0);
        return;
    }
    // A count the bar can hold is shown as it is, a larger one in thousandths.
    const qint64 done = qBound<qint64>(0, at.done, at.total);
    if (at.total <= 1000000) {
        m_bar->setRange(0, int(at.total));
        m_bar->setValue(int(done));
    } else {
        // 1,000,000 of 4,000,000 becomes 250 of 1000. The product is formed in 64 bits and only
        // the small result is narrowed to int.
        m_bar->setRange(0, 1000);
        m_bar->setValue(int(done * 1000 / at.total));
    }
}

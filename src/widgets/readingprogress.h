#pragma once

#include <QWidget>

#include <functional>

class QProgressBar;
class QPushButton;
class QTimer;

namespace Util {
class BackgroundWork;
}

//! The row a dialog shows while it reads a file on a worker thread: a bar that
//! follows the reading and a Stop button. The row runs the reading itself and
//! is hidden while nothing is read; the dialog hears when it ends and keeps
//! "failed", "stopped" and "read" apart in what it then shows.
class ReadingProgress : public QWidget
{
    Q_OBJECT

public:
    //! How far the reading has come: \a done of \a total (nothing known yet
    //! when \a total is 0), shown in \a format ("%p", "%v" and "%m" as a
    //! progress bar takes them).
    struct Progress
    {
        qint64 done = 0;
        qint64 total = 0;
        QString format;
    };

    explicit ReadingProgress(QWidget *parent = nullptr);
    //! A reading still going is stopped; its thread ends on its own.
    ~ReadingProgress() override;

    //! Runs \a work on a worker thread and shows the row, its bar asking
    //! \a progress every 100 ms; a reading still going is dropped. The work
    //! must not touch the dialog: it shares what it finds through what it
    //! captured (a shared pointer: a dropped reading may end after the dialog).
    void start(const std::function<void()> &work, const std::function<Progress()> &progress);
    //! Drops the reading: finished() does not come for it.
    void cancel();
    bool isRunning() const;
    //! Whether the reading that ended last was stopped by Stop.
    bool wasStopped() const;

signals:
    //! The reading has ended, stopped or not.
    void finished();
    void runningChanged(bool running);

private:
    void setRunning(bool running);
    void showProgress();

    Util::BackgroundWork *m_work;
    QProgressBar *m_bar;
    QPushButton *m_stop;
    QTimer *m_timer;
    std::function<Progress()> m_progress;
};

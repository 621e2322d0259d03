#pragma once

#include <QObject>
#include <QTimer>

class QLabel;
class QStatusBar;

namespace Logging {
class WriteJournal;
}

//! Tells the user in the main window's status bar while log entries and markers
//! wait for the metadata service (they are kept on this computer, in the
//! journal, and sent once it answers, also after a restart), and says so when
//! the service has taken them all.
class WriteBackStatus : public QObject
{
    Q_OBJECT

public:
    explicit WriteBackStatus(QStatusBar *bar, Logging::WriteJournal *journal = nullptr);

    bool isShownWaiting() const { return m_shownWaiting; }
    QString text() const;

private:
    void update();

    Logging::WriteJournal *m_journal;
    QLabel *m_label;
    QTimer m_storedShown;
    bool m_shownWaiting = false;
};

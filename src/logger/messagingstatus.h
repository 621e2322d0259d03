#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

class QLabel;
class QStatusBar;

//! Tells the user in the main window's status bar while the system messages do
//! not reach this client (the message broker is away): changes made elsewhere do
//! not show until they are back, and it says so when they are.
class MessagingStatus : public QObject
{
    Q_OBJECT

public:
    //! Whether the system messages reach this client now, and if not, what
    //! the broker said when it closed the connection (empty: it cannot be
    //! reached at all).
    struct Reach
    {
        Reach(bool up = true, const QString &closedBecause = QString(), bool refused = false)
            : up(up), closedBecause(closedBecause), refused(refused)
        {
        }
        bool up;
        QString closedBecause;
        //! The broker took the login and refuses what the client declares.
        bool refused;
    };
    using Probe = std::function<Reach()>;

    explicit MessagingStatus(QStatusBar *bar);

    bool isShownDown() const { return m_shownDown; }

    //! Replaces the probe and the interval of its checks (tests); an empty probe
    //! restores the subscription of the system-message handler, every 2000 ms.
    static void setProbe(Probe probe, int intervalMs = 2000);

private:
    void check();
    void showRefused(const QString &because);

    QStatusBar *m_bar;
    QLabel *m_label;
    QTimer m_timer;
    QTimer m_backShown;
    int m_downChecks = 0;
    bool m_shownDown = false;
    bool m_shownRefused = false;
    QString m_shownReason;
};

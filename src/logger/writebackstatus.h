#pragma once

#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

class QLabel;
class QStatusBar;

namespace Logging {
class WriteJournal;
}

//! Tells the user in the main window's status bar while log entries and markers
//! wait for the metadata service (they are kept on this computer, in the
//! journal, and sent once it answers, also after a restart), and says so when
//! the service has taken them all. A change the server refused for good (any
//! write: entries, markers, clips, sequences, ...) is told in a notice that
//! does not block the window.
class WriteBackStatus : public QObject
{
    Q_OBJECT

public:
    explicit WriteBackStatus(QStatusBar *bar, Logging::WriteJournal *journal = nullptr);

    bool isShownWaiting() const { return m_shownWaiting; }
    QString text() const;
    //! The notice of the changes the server refused for good, while it is shown.
    QMessageBox *refusalNotice() const { return m_refusals; }
    //! The service no longer takes the session's sign-in and the user has not
    //! signed in again: the line says that the changes wait for it.
    void setSignInNeeded(bool needed);

signals:
    //! The user clicked the line while it says that a sign-in is needed.
    void signInAsked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void update();
    void showRefusal(const QString &what, const QString &why);

    Logging::WriteJournal *m_journal;
    QLabel *m_label;
    QTimer m_storedShown;
    QPointer<QMessageBox> m_refusals;
    QStringList m_refused;
    bool m_shownWaiting = false;
    bool m_signInNeeded = false;
};

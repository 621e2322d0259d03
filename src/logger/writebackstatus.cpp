#include "logger/writebackstatus.h"

#include "logging/writejournal.h"
#include "util/usernotices.h"

#include <QDebug>
#include "logger/statuslabel.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QMessageBox>
#include <QStatusBar>

namespace {

constexpr int storedMessageMs = 15000;
// A notice lists this many refusals; more are counted.
constexpr int listedRefusals = 8;

} // namespace

WriteBackStatus::WriteBackStatus(QStatusBar *bar, Logging::WriteJournal *journal)
    : QObject(bar), m_journal(journal ? journal : Logging::WriteJournal::instance()), m_label(new StatusLabel(bar))
{
    m_label->setObjectName(QStringLiteral("writeBackStatus"));
    m_label->setTextFormat(Qt::PlainText);
    // Beside the status tips, never hidden by them.
    bar->addPermanentWidget(m_label);
    m_label->hide();
    m_storedShown.setSingleShot(true);
    m_storedShown.setInterval(storedMessageMs);
    connect(&m_storedShown, &QTimer::timeout, m_label, &QWidget::hide);
    connect(m_journal, &Logging::WriteJournal::changed, this, &WriteBackStatus::update);
    connect(Util::UserNotices::instance(), &Util::UserNotices::refused, this, &WriteBackStatus::showRefusal);
    m_label->installEventFilter(this);
    update();
}

void WriteBackStatus::setSignInNeeded(bool needed)
{
    if (m_signInNeeded == needed)
        return;
    m_signInNeeded = needed;
    if (needed)
        qWarning() << "WriteBackStatus::setSignInNeeded - the changes wait for the user to sign in again";
    update();
}

bool WriteBackStatus::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_label && event->type() == QEvent::MouseButtonRelease && m_signInNeeded)
        emit signInAsked();
    return QObject::eventFilter(watched, event);
}

void WriteBackStatus::showRefusal(const QString &what, const QString &why)
{
    // One notice gathers a run of refusals (a batch update of many clips).
    if (!m_refusals)
        m_refused.clear();
    m_refused.append(tr("%1: %2").arg(what, why));
    QStringList lines = m_refused.mid(0, listedRefusals);
    if (m_refused.size() > listedRefusals)
        lines.append(tr("... and %n more", nullptr, m_refused.size() - listedRefusals));
    const QString text = tr("The server refused %n change(s); they are not stored, and the window shows what the "
                            "server keeps:",
                            nullptr, m_refused.size())
                         + QStringLiteral("\n\n") + lines.join(QLatin1Char('\n'));
    // A modal dialog open (a batch update) blocks every window but itself and
    // its own: the notice then goes in front of it, modal as it is, else its OK
    // could not be pressed. A notice shown behind one is shown anew in front.
    QWidget *modal = QApplication::activeModalWidget();
    if (m_refusals && modal && m_refusals != modal && m_refusals->parentWidget() != modal) {
        m_refusals->close();
        m_refusals = nullptr;
    }
    if (!m_refusals) {
        auto *parent = qobject_cast<QWidget *>(this->parent());
        m_refusals = new QMessageBox(QMessageBox::Warning, tr("Changes not stored"), text, QMessageBox::Ok,
                                     modal ? modal : parent ? parent->window() : nullptr);
        m_refusals->setObjectName(QStringLiteral("write_refused"));
        m_refusals->setAttribute(Qt::WA_DeleteOnClose);
        // show(), not open(): open() makes it modal to the window, which then
        // takes no input until the notice is closed. Over a modal dialog, which
        // holds the window's input already, it takes that dialog's place.
        m_refusals->setWindowModality(modal ? Qt::ApplicationModal : Qt::NonModal);
        m_refusals->show();
        return;
    }
    m_refusals->setText(text);
}

QString WriteBackStatus::text() const
{
    return m_label->isVisible() ? m_label->text() : QString();
}

void WriteBackStatus::update()
{
    const int waiting = m_journal->pendingCount();
    if (m_signInNeeded) {
        m_shownWaiting = true;
        m_storedShown.stop();
        const QString text = waiting > 0
                                 ? tr("Sign-in needed: %n change(s) kept on this computer, not stored yet", nullptr,
                                      waiting)
                                 : tr("Sign-in needed: changes are not stored until you sign in again");
        m_label->setText(text);
        m_label->setToolTip(text + QLatin1Char('\n')
                            + tr("The server no longer takes your sign-in. Click here to sign in again; the "
                                 "changes are kept on this computer and sent once you are signed in, also after "
                                 "the program is started again."));
        m_label->setStyleSheet(QStringLiteral("QLabel { color: rgb(255, 170, 60); padding-left: 12px; }"));
        m_label->show();
        return;
    }
    // Once shown, the count follows the entries until the last one is stored.
    if (waiting > 0 && (m_journal->isWaiting() || m_shownWaiting)) {
        if (!m_shownWaiting)
            qWarning() << "WriteBackStatus::update - entries wait for the metadata service:" << waiting;
        m_shownWaiting = true;
        m_storedShown.stop();
        const QString text = tr("Entries wait for the metadata service: %n not stored yet", nullptr, waiting);
        m_label->setText(text);
        // The line may be shortened on a narrow bar: the tooltip starts with it whole.
        m_label->setToolTip(text + QLatin1Char('\n')
                            + tr("Log entries, markers and clip edits are kept on this computer and sent as soon "
                                 "as the metadata service answers, also after the program is started again."));
        m_label->setStyleSheet(QStringLiteral("QLabel { color: rgb(255, 170, 60); padding-left: 12px; }"));
        m_label->show();
        return;
    }
    if (!m_shownWaiting)
        return;
    m_shownWaiting = false;
    qInfo() << "WriteBackStatus::update - the metadata service has stored every entry";
    m_label->setText(tr("All entries are stored"));
    m_label->setToolTip(QString());
    m_label->setStyleSheet(QStringLiteral("QLabel { color: rgb(120, 200, 120); padding-left: 12px; }"));
    m_storedShown.start();
}

#include "logger/messagingstatus.h"

#include "services/messages/systemmessagehandler.h"

#include <QDebug>
#include "logger/statuslabel.h"

#include <QLabel>
#include <QStatusBar>

namespace {

struct ProbeSetting
{
    MessagingStatus::Probe probe;
    int intervalMs = 2000;
};

ProbeSetting &probeSetting()
{
    static ProbeSetting setting;
    return setting;
}

MessagingStatus::Reach reach()
{
    const MessagingStatus::Probe &probe = probeSetting().probe;
    if (probe)
        return probe();
    SystemMessageHandler *handler = SystemMessageHandler::systemMessages();
    return handler->isSubscribed() ? MessagingStatus::Reach(true)
                                   : MessagingStatus::Reach(false, handler->brokerCloseText(), handler->brokerRefuses());
}

// The handler gives a new subscription one check interval (5 s) to come up:
// the broker counts as away after three checks in a row without one.
constexpr int downAfterChecks = 3;
constexpr int backMessageMs = 15000;

} // namespace

MessagingStatus::MessagingStatus(QStatusBar *bar) : QObject(bar), m_bar(bar), m_label(new StatusLabel(bar))
{
    m_label->setObjectName(QStringLiteral("messagingStatus"));
    m_label->setTextFormat(Qt::PlainText);
    // Beside the status tips, never hidden by them.
    m_bar->addPermanentWidget(m_label);
    m_label->hide();
    m_backShown.setSingleShot(true);
    m_backShown.setInterval(backMessageMs);
    connect(&m_backShown, &QTimer::timeout, m_label, &QWidget::hide);
    connect(&m_timer, &QTimer::timeout, this, &MessagingStatus::check);
    m_timer.start(probeSetting().intervalMs);
}

void MessagingStatus::setProbe(Probe probe, int intervalMs)
{
    probeSetting().probe = std::move(probe);
    probeSetting().intervalMs = probeSetting().probe ? intervalMs : 2000;
}

void MessagingStatus::check()
{
    const Reach now = reach();
    if (!now.up) {
        if (++m_downChecks < downAfterChecks
            || (m_shownDown && now.closedBecause == m_shownReason && now.refused == m_shownRefused))
            return;
        if (now.refused) {
            showRefused(now.closedBecause);
            return;
        }
        // A broker that is there and closes the connection (a refused login)
        // needs another mend than one that cannot be reached.
        const QString why = now.closedBecause.isEmpty()
                                ? tr("the message broker cannot be reached")
                                : tr("the message broker closed the connection: %1").arg(now.closedBecause);
        qWarning().noquote() << "MessagingStatus::check - the system messages are unavailable:" << why;
        m_shownDown = true;
        m_shownRefused = false;
        m_shownReason = now.closedBecause;
        m_backShown.stop();
        // The broker's words run to a hundred characters and more: on the status
        // line they would widen the main window past a narrow screen, so the line
        // names the cause in a few words and the tooltip has the whole reason.
        m_label->setText(now.closedBecause.isEmpty() ? tr("System messages unavailable: broker unreachable")
                                                     : tr("System messages unavailable: broker closed the connection"));
        m_label->setToolTip(tr("System messages unavailable: %1\n"
                               "Changes made elsewhere (log entries, markers, clips, templates) will not show "
                               "until the broker is back.")
                                .arg(why));
        m_label->setStyleSheet(QStringLiteral("QLabel { color: rgb(255, 170, 60); }"));
        m_label->show();
        return;
    }
    m_downChecks = 0;
    if (!m_shownDown)
        return;
    m_shownDown = false;
    m_shownReason.clear();
    qInfo() << "MessagingStatus::check - the system messages are back";
    m_label->setText(m_shownRefused ? tr("Live updates are back") : tr("System messages are back"));
    m_shownRefused = false;
    m_label->setToolTip(QString());
    m_label->setStyleSheet(QStringLiteral("QLabel { color: rgb(120, 200, 120); }"));
    m_backShown.start();
}

void MessagingStatus::showRefused(const QString &because)
{
    // The broker is there and lets the client in: only an administrator's
    // change of the broker's permissions brings the updates back.
    qWarning().noquote() << "MessagingStatus::check - the message broker refuses the system messages:" << because;
    m_shownDown = true;
    m_shownRefused = true;
    m_shownReason = because;
    m_backShown.stop();
    m_label->setText(tr("Live updates off: the message broker refuses them"));
    m_label->setToolTip(tr("Live updates off: the message broker refuses what this client declares: %1\n"
                           "Changes made elsewhere (log entries, markers, clips, templates) will not show "
                           "until the broker allows them.")
                            .arg(because));
    m_label->setStyleSheet(QStringLiteral("QLabel { color: rgb(255, 170, 60); }"));
    m_label->show();
}

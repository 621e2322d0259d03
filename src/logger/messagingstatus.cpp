#include "logger/messagingstatus.h"

#include "services/messages/systemmessagehandler.h"

#include <QDebug>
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

bool subscribed()
{
    const MessagingStatus::Probe &probe = probeSetting().probe;
    return probe ? probe() : SystemMessageHandler::systemMessages()->isSubscribed();
}

// The handler gives a new subscription one check interval (5 s) to come up:
// the broker counts as away after three checks in a row without one.
constexpr int downAfterChecks = 3;
constexpr int backMessageMs = 15000;

} // namespace

MessagingStatus::MessagingStatus(QStatusBar *bar) : QObject(bar), m_bar(bar), m_label(new QLabel(bar))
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
    if (!subscribed()) {
        if (++m_downChecks < downAfterChecks || m_shownDown)
            return;
        m_shownDown = true;
        qWarning() << "MessagingStatus::check - the system messages are unavailable";
        m_backShown.stop();
        m_label->setText(tr("System messages unavailable: the message broker cannot be reached"));
        m_label->setToolTip(tr("Changes made elsewhere (log entries, markers, clips, templates) will not show "
                               "until the broker is back."));
        m_label->setStyleSheet(QStringLiteral("QLabel { color: rgb(255, 170, 60); }"));
        m_label->show();
        return;
    }
    m_downChecks = 0;
    if (!m_shownDown)
        return;
    m_shownDown = false;
    qInfo() << "MessagingStatus::check - the system messages are back";
    m_label->setText(tr("System messages are back"));
    m_label->setToolTip(QString());
    m_label->setStyleSheet(QStringLiteral("QLabel { color: rgb(120, 200, 120); }"));
    m_backShown.start();
}

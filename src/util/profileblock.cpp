#include "util/profileblock.h"

#include <QDebug>
#include <QThread>

ProfileBlock::ProfileBlock(const QString &name, int budgetMs, int options, bool enable)
    : Timer(name, budgetMs, false), m_options(options)
{
    if (options & ShowThread) {
        m_threadText = QString::fromLatin1(QThread::currentThread()->metaObject()->className()) +
                       QStringLiteral("( id=") + QString::number(quintptr(QThread::currentThreadId())) +
                       QStringLiteral(" )");
    }
    ProfileBlock::start(enable);
}

ProfileBlock::~ProfileBlock()
{
    if (m_enabled && !m_reported) {
        finish();
        m_reported = true;
    }
}

QString ProfileBlock::threadPrefix() const
{
    return (m_options & ShowThread) ? QStringLiteral("[ ") + m_threadText + QStringLiteral(" ]: ") : QString();
}

void ProfileBlock::start(bool enable)
{
    m_enabled = enable;
    if (enable)
        startClock();
    else
        m_startNs = -1;
    m_overBudget = false;
    m_lapMark = 0;
    m_reported = false;
    m_steps.clear();
    if ((m_options & AnnounceBegin) && enable)
        qDebug().noquote() << threadPrefix() + m_name + QStringLiteral(" begins");
}

void ProfileBlock::addStep(const QString &name, int maximumMs)
{
    if (!m_enabled)
        return;
    const int duration = lap();
    if (duration > maximumMs)
        m_overBudget = true;
    m_steps.append({name, duration, maximumMs, duration > maximumMs, m_overBudget});
}

void ProfileBlock::interval(const QString &label)
{
    addStep(label, -1);
}

void ProfileBlock::interval()
{
    addStep(QStringLiteral("step#%1").arg(m_steps.size() + 1), -1);
}

bool ProfileBlock::report(QString *text) const
{
    if (!m_enabled)
        return false;
    const int total = elapsedMs();
    if (!(total > m_threshold || m_overBudget))
        return false;
    QString result;
    if (m_options & Detailed) {
        result = QStringLiteral("%1 took %2 ms (max=%3)").arg(m_name).arg(total).arg(m_threshold);
        if (m_overBudget)
            result += QLatin1Char('!');
    } else {
        result = QStringLiteral("%1 took %2 ms").arg(m_name).arg(total);
    }
    if (!m_steps.isEmpty()) {
        result += QLatin1String(": {");
        for (int i = 0; i < m_steps.size(); ++i) {
            const Step &step = m_steps.at(i);
            if (step.duration == 0)
                continue;
            const QString separator = i < m_steps.size() - 1 ? QStringLiteral(",") : QString();
            if (m_options & Detailed) {
                result += QStringLiteral("%1 %2%3 ms%4 (t=%5%6)")
                              .arg(step.name)
                              .arg(step.duration)
                              .arg(step.over ? QStringLiteral("*") : QString(), separator)
                              .arg(step.maximum)
                              .arg(step.overSoFar ? QStringLiteral("+") : QString());
            } else {
                result += QStringLiteral("%1 %2 ms%3 ").arg(step.name).arg(step.duration).arg(separator);
            }
        }
        result += QLatin1Char('}');
    }
    if (text)
        *text = result;
    return true;
}

void ProfileBlock::finish()
{
    QString text;
    if (m_enabled && report(&text))
        qWarning().noquote() << threadPrefix() + text;
}

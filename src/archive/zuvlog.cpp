#include "archive/zuvlog.h"

namespace Zuv {

ZuvLog::ZuvLog(QWidget *parent) : QTextEdit(parent)
{
    setObjectName(QStringLiteral("zuv_log"));
    setReadOnly(true);
}

void ZuvLog::onConnectionChanged(bool connected)
{
    append(tr("<b>Connection changed: %1</b>").arg(connected ? tr("connected") : tr("disconnected")));
}

void ZuvLog::onNotification(const QString &text)
{
    // The server's text is shown as it came, never read as markup.
    append(text.toHtmlEscaped());
}

} // namespace Zuv

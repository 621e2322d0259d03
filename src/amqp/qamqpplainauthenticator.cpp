#include "qamqpplainauthenticator.h"

#include "qamqpframe.h"
#include "qamqptable.h"

QAmqpPlainAuthenticator::QAmqpPlainAuthenticator(const QString &login, const QString &password)
    : m_login(login), m_password(password)
{
}

QString QAmqpPlainAuthenticator::type() const
{
    return QStringLiteral("AMQPLAIN");
}

void QAmqpPlainAuthenticator::write(QDataStream &out)
{
    QAmqpFrame::writeAmqpField(out, QAmqpMetaType::ShortString, type());
    // The table's 32-bit length followed by its entries is exactly the long
    // string whose content AMQPLAIN reads as the table's entries.
    QAmqpTable response;
    response.insert(QStringLiteral("LOGIN"), m_login);
    response.insert(QStringLiteral("PASSWORD"), m_password);
    out << response;
}

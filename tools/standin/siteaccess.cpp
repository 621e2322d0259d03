/*
 * Keeps a SHA-256 digest for each user name and checks HTTP Basic credentials against it. caller()
 * decodes the Authorization header and leaves the verdict to check(), which takes the mutex; an
 * empty result means nobody signed in. refused() makes the 401 reply for that case.
 */
#include "standin/siteaccess.h"

#include "support/httpstandin.h"

#include <QCryptographicHash>
#include <QVariantMap>

namespace StandIn {

namespace {

// Compared as digests so that the time taken does not tell how much of a
// password was right.
QByteArray digest(const QString &password)
{
    return QCryptographicHash::hash(password.toUtf8(), QCryptographicHash::Sha256);
}

bool sameBytes(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    unsigned char difference = 0;
    for (int i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a.at(i) ^ b.at(i));
    return difference == 0;
}

} // namespace

void SiteAccess::addUser(const QString &name, const QString &password)
{
    QMutexLocker lock(&m_mutex);
    m_passwords.insert(name, digest(password));
}

bool SiteAccess::check(const QString &name, const QString &password) const
{
    QMutexLocker lock(&m_mutex);
    const auto it = m_passwords.constFind(name);
    // The iterator points into the shared hash, so the lock has to last until the comparison is
    // done. An empty password is refused even for a user added with one.
    return it != m_passwords.constEnd() && !password.isEmpty() && sameBytes(*it, digest(password));
}

QString SiteAccess::caller(const TestSupport::HttpStandInRequest &request) const
{
    const QByteArray header = request.header("Authorization").trimmed();
    if (!header.startsWith("Basic ") || header.size() > 4096)
        return QString();
    const QByteArray pair = QByteArray::fromBase64(header.mid(6).trimmed());
    // Only the first colon divides the pair: "u:a:b" gives the name u and the password a:b. A
    // missing colon (-1) or an empty name (0) signs nobody in.
    const int colon = pair.indexOf(':');
    if (colon <= 0)
        return QString();
    const QString name = QString::fromUtf8(pair.left(colon));
    return check(name, QString::fromUtf8(pair.mid(colon + 1))) ? name : QString();
}

TestSupport::HttpStandInReply SiteAccess::refused()
{
    TestSupport::HttpStandInReply reply =
        TestSupport::HttpStandIn::json(QVariantMap{ { QStringLiteral("error"), QStringLiteral("Unauthorized") } }, 401);
    reply.headers.append(qMakePair(QByteArray("WWW-Authenticate"), QByteArray("Basic realm=\"kelm\"")));
    return reply;
}

} // namespace StandIn

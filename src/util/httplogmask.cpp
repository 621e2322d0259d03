#include "util/httplogmask.h"

#include "util/secretmask.h"

#include <QUrlQuery>

namespace HttpLog {

namespace {

// Query and fragment items in the encoded form the URL holds them.
QString maskedItems(const QString &items)
{
    return QString::fromLatin1(Util::maskFormText(items.toLatin1()));
}

} // namespace

bool isSecretName(const QByteArray &name)
{
    return Util::isSecretName(QString::fromLatin1(name));
}

QByteArray headerValue(const QByteArray &name, const QByteArray &value)
{
    return isSecretName(name) ? QByteArray(Util::secretMask) : value;
}

QMap<QByteArray, QByteArray> headers(const QMap<QByteArray, QByteArray> &headers)
{
    QMap<QByteArray, QByteArray> masked;
    for (auto it = headers.cbegin(); it != headers.cend(); ++it)
        masked.insert(it.key(), headerValue(it.key(), it.value()));
    return masked;
}

QString url(const QUrl &url)
{
    QUrl copy = url.adjusted(QUrl::RemoveUserInfo);
    if (copy.hasQuery())
        copy.setQuery(maskedItems(copy.query(QUrl::FullyEncoded)), QUrl::StrictMode);
    if (copy.hasFragment())
        copy.setFragment(maskedItems(copy.fragment(QUrl::FullyEncoded)), QUrl::StrictMode);
    return copy.toString();
}

QString path(const QString &path)
{
    return url(QUrl(path, QUrl::TolerantMode));
}

QByteArray body(const QByteArray &body, const QByteArray &contentType)
{
    return Util::maskBodyText(body, contentType);
}

QString text(const QString &message, const QUrl &address)
{
    const QString masked = url(address);
    QString result = message;
    // Qt's texts quote a URL in one of its forms; each is replaced.
    for (const QString &form : {address.toString(QUrl::FullyEncoded), address.toDisplayString(), address.toString()}) {
        if (!form.isEmpty())
            result.replace(form, masked);
    }
    return result;
}

} // namespace HttpLog

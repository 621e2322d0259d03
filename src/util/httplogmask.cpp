#include "util/httplogmask.h"

#include "util/secretmask.h"

#include <QRegularExpression>
#include <QUrlQuery>

namespace HttpLog {

namespace {

const char *const mask = Util::secretMask;

const char secretWords[] = "passw|pwd|secret|token|authoriz|cookie|credential|session-?_?id|api-?_?key|private-?_?key";

const QRegularExpression &secretNamePattern()
{
    static const QRegularExpression pattern(QStringLiteral("(%1)").arg(QLatin1String(secretWords)),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

} // namespace

bool isSecretName(const QByteArray &name)
{
    return secretNamePattern().match(QString::fromLatin1(name)).hasMatch();
}

QByteArray headerValue(const QByteArray &name, const QByteArray &value)
{
    return isSecretName(name) ? QByteArray(mask) : value;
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
    if (copy.hasQuery()) {
        QUrlQuery query(copy);
        auto items = query.queryItems(QUrl::FullyEncoded);
        for (auto &item : items) {
            if (isSecretName(item.first.toLatin1()))
                item.second = QLatin1String(mask);
        }
        query.setQueryItems(items);
        copy.setQuery(query);
    }
    return copy.toString();
}

QByteArray body(const QByteArray &body)
{
    if (body.isEmpty())
        return body;
    static const QRegularExpression jsonMember(
        QStringLiteral("(\"[^\"]*(?:%1)[^\"]*\"\\s*:\\s*)(\"(?:[^\"\\\\]|\\\\.)*\"|[^,}\\]\\s]+)")
            .arg(QLatin1String(secretWords)),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression formField(
        QStringLiteral("((?:^|&)[^=&\\s]*(?:%1)[^=&\\s]*=)[^&]*").arg(QLatin1String(secretWords)),
        QRegularExpression::CaseInsensitiveOption);
    QString text = QString::fromUtf8(body);
    const QString replacement = QStringLiteral("\\1\"%1\"").arg(QLatin1String(mask));
    text.replace(jsonMember, replacement);
    text.replace(formField, QStringLiteral("\\1%1").arg(QLatin1String(mask)));
    return text.toUtf8();
}

QString text(const QString &message, const QUrl &address)
{
    const QString full = address.toString();
    if (full.isEmpty())
        return message;
    QString masked = message;
    return masked.replace(full, url(address));
}

} // namespace HttpLog

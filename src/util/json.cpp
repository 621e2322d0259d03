#include "util/json.h"

#include "util/secretmask.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

namespace Util::JSON {

namespace {

// Qt maps JSON null to a variant holding nullptr; callers test null with
// isValid(), so null must stay an invalid variant at every depth.
QVariant fromJsonValue(const QJsonValue &value);

QVariantList fromJsonArray(const QJsonArray &array)
{
    QVariantList list;
    list.reserve(array.size());
    for (const QJsonValue &element : array)
        list.append(fromJsonValue(element));
    return list;
}

QVariantMap fromJsonObject(const QJsonObject &object)
{
    QVariantMap map;
    for (auto it = object.constBegin(); it != object.constEnd(); ++it)
        map.insert(it.key(), fromJsonValue(it.value()));
    return map;
}

QVariant fromJsonValue(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Bool:
        return value.toBool();
    case QJsonValue::Double:
        return value.toDouble();
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Array:
        return fromJsonArray(value.toArray());
    case QJsonValue::Object:
        return fromJsonObject(value.toObject());
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    return QVariant();
}

// \a shift is where the caller's text starts inside \a json. A failure logs the
// position in the caller's text and a masked excerpt around it: replies carry
// passwords and tokens, and a cut reply must not print them.
bool parse(const QByteArray &json, const QByteArray &callersText, int shift, QJsonDocument *document)
{
    QJsonParseError error;
    *document = QJsonDocument::fromJson(json, &error);
    if (error.error == QJsonParseError::NoError)
        return true;
    const int position = qBound(0, error.offset - shift, callersText.size());
    qWarning() << "JSON - parse error:" << error.errorString() << "at" << position << "of" << callersText.size()
               << "near" << Util::maskedJsonExcerpt(callersText, position);
    return false;
}

bool isDocumentType(const QVariant &value)
{
    const int type = value.userType();
    return type == QMetaType::QVariantMap || type == QMetaType::QVariantList || type == QMetaType::QStringList;
}

} // namespace

QVariant toVariant(const QByteArray &text)
{
    QJsonDocument document;
    if (text.startsWith('[') || text.startsWith('{')) {
        if (!parse(text, text, 0, &document))
            return QVariant();
        if (document.isObject())
            return fromJsonObject(document.object());
        return fromJsonArray(document.array());
    }
    if (!parse('[' + text + ']', text, 1, &document))
        return QVariant();
    const QJsonArray array = document.array();
    if (array.isEmpty())
        return QVariant();
    return fromJsonValue(array.first());
}

QVariant fromString(const QString &text)
{
    return toVariant(text.toUtf8());
}

QByteArray toJson(const QVariant &value)
{
    if (!value.isValid())
        return QByteArrayLiteral("null");
    if (isDocumentType(value))
        return QJsonDocument::fromVariant(value).toJson(QJsonDocument::Compact);
    // The document writer only takes arrays and objects: write the scalar as the
    // one element of an array and cut the brackets off.
    const QByteArray text =
        QJsonDocument(QJsonArray{QJsonValue::fromVariant(value)}).toJson(QJsonDocument::Compact);
    if (text.size() < 3)
        return text;
    return text.mid(1, text.size() - 2);
}

QString toJsonString(const QVariant &value)
{
    if (!value.isValid())
        return QStringLiteral("null");
    if (isDocumentType(value))
        return QString::fromUtf8(QJsonDocument::fromVariant(value).toJson(QJsonDocument::Indented));
    QString text = QString::fromUtf8(
        QJsonDocument(QJsonArray{QJsonValue::fromVariant(value)}).toJson(QJsonDocument::Indented));
    static const QString head = QStringLiteral("[\n    ");
    static const QString tail = QStringLiteral("]\n");
    if (text.startsWith(head))
        text.remove(0, head.size());
    if (text.endsWith(tail))
        text.chop(tail.size());
    return text;
}

} // namespace Util::JSON

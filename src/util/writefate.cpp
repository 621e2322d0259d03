/*
 * Sorts the outcome of a write into stored, refused or worth another try, and words a refusal for
 * the user. The answers come from JSONClient's record of the thread's last request, so ask before
 * that thread sends another one.
 */
#include "util/writefate.h"

#include "util/json.h"
#include "util/jsonclient.h"
#include "util/usernotices.h"

#include <QCoreApplication>
#include <QDebug>

namespace Util {

bool isRefusalStatus(int status)
{
    // 409 is a refusal; 503, or any code below 400, is not.
    return status >= 400 && status < 500 && status != 401 && status != 408 && status != 429;
}

WriteFate lastWriteFate(bool ok)
{
    if (ok)
        return WriteFate::Stored;
    // Asked before the general check, which would also give Unsettled for 401 but without telling
    // the user to sign in.
    if (lastWriteNeedsSignIn()) {
        UserNotices::reportSignInNeeded();
        return WriteFate::Unsettled;
    }
    return isRefusalStatus(JSONClient::lastStatusCode()) ? WriteFate::Refused : WriteFate::Unsettled;
}

bool lastWriteNeedsSignIn()
{
    return JSONClient::hasError() && JSONClient::lastStatusCode() == 401;
}

QString lastRefusalReason()
{
    const int status = JSONClient::lastStatusCode();
    QString reason = JSONClient::replyDetails(true).trimmed();
    // A reply in JSON gives its own words in one member; its raw text is never shown.
    if (reason.startsWith(QLatin1Char('{'))) {
        const QVariantMap map = JSON::fromString(reason).toMap();
        reason.clear();
        // The first member holding a string wins, even an empty one; a member of another type,
        // such as an object, is passed over. With none found the reason stays empty and only the
        // status meaning is shown.
        for (const char *key : { "details", "error", "message" }) {
            const QVariant value = map.value(QLatin1String(key));
            if (value.type() == QVariant::String) {
                reason = value.toString().trimmed();
                break;
            }
        }
    }
    // Bounds what a server can put before the user: 200 characters and an ellipsis.
    if (reason.size() > 200)
        reason = reason.left(200) + QChar(0x2026);
    QString meaning;
    switch (status) {
    case 401:
        meaning = QCoreApplication::translate("Util::WriteFate", "the service no longer holds your sign-in");
        break;
    case 403:
        meaning = QCoreApplication::translate("Util::WriteFate", "your rights do not allow it");
        break;
    case 404:
    case 410:
        meaning = QCoreApplication::translate("Util::WriteFate", "the record is no longer on the server");
        break;
    case 409:
        meaning = QCoreApplication::translate("Util::WriteFate", "it conflicts with what the server holds");
        break;
    default:
        meaning = QCoreApplication::translate("Util::WriteFate", "the server does not take it as it is");
        break;
    }
    QString text = QCoreApplication::translate("Util::WriteFate", "%1 (HTTP %2)").arg(meaning).arg(status);
    // Appended after the arg() calls, so that a "%1" in the server's words is not taken for a
    // placeholder. A 404 with the reason "gone" reads "the record is no longer on the server (HTTP
    // 404): gone" when untranslated.
    if (!reason.isEmpty())
        text += QStringLiteral(": ") + reason;
    return text;
}

} // namespace Util

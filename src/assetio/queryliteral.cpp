#include "assetio/queryliteral.h"

namespace AssetIO {

QString queryStringLiteral(const QString &text)
{
    QString literal;
    literal.reserve(text.size() + 2);
    literal += QLatin1Char('"');
    for (const QChar c : text) {
        if (c == QLatin1Char('"'))
            literal += QLatin1String("\"\"");
        else if (c == QLatin1Char('&'))
            literal += QLatin1String("&amp;");
        else if (c.unicode() < 0x20)
            // Line ends in a query are normalised; a reference keeps them.
            literal += QStringLiteral("&#x%1;").arg(c.unicode(), 0, 16);
        else
            literal += c;
    }
    literal += QLatin1Char('"');
    return literal;
}

} // namespace AssetIO

/*
 * Translates path rules into anchored regular expressions and reads the captured component from a
 * path. pathRuleValue relies on pathRuleExpression to hand back an invalid expression for a
 * refused rule, and then returns a null string.
 */
#include "assetio/pathrules.h"

#include "util/filenames.h"

#include <QCoreApplication>

namespace AssetIO {

QRegularExpression pathRuleExpression(const QString &input, QString *error)
{
    QString rule = input;
    if (rule.startsWith(QLatin1Char('/')))
        rule.remove(0, 1);
    if (rule.size() > maximumPathRuleLength) {
        if (error)
            *error = QCoreApplication::translate("AssetIO", "The path rule is longer than %1 characters.")
                         .arg(maximumPathRuleLength);
        // An unclosed group is never valid, so callers need only test isValid().
        return QRegularExpression(QStringLiteral("("));
    }
    rule.replace(QLatin1Char('*'), QLatin1String("[^/]*"));
    rule.replace(QLatin1Char('?'), QLatin1String("([^/]+)"));
    rule.replace(QLatin1Char('.'), QLatin1String("[.]"));
    rule.replace(QLatin1Char('~'), QLatin1String(".*"));
    const QRegularExpression expression(QLatin1Char('^') + rule + QLatin1Char('$'));
    if (!expression.isValid() && error) {
        *error = QCoreApplication::translate("AssetIO", "The path rule %1 is not valid: %2")
                     .arg(input, expression.errorString());
    }
    return expression;
}

QString pathRuleValue(const QString &rule, const QString &path, QString *error)
{
    const QRegularExpression expression = pathRuleExpression(rule, error);
    if (!expression.isValid())
        return QString();
    const QRegularExpressionMatch match = expression.match(path);
    if (!match.hasMatch() || match.lastCapturedIndex() < 1 || match.capturedLength(0) == 0)
        return QString();
    return match.captured(1);
}

QStringList fileNameParts(const QString &fileName)
{
    return Util::baseNameParts(fileName, QString());
}

} // namespace AssetIO

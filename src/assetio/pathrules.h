#pragma once

#include <QRegularExpression>
#include <QString>
#include <QStringList>

//! The path rules of File Path mappings and the name parts of File Name
//! mappings. A path rule marks with "?" the one path component that is the
//! value; "*" is any text within a component, "~" any text across components
//! and "." a dot; every other character keeps its regular-expression meaning,
//! as stored rules rely on it.
namespace AssetIO {

//! Rules longer than this are refused: they come from mapping records, and a
//! rule is a path pattern, not a program.
constexpr int maximumPathRuleLength = 1024;

//! The expression of a rule; invalid, with the reason in \a error, for a rule
//! that is too long or not a valid expression.
QRegularExpression pathRuleExpression(const QString &rule, QString *error = nullptr);
//! The text of the first capture of the rule over the path; null when the rule
//! does not match, captures nothing, or is refused (the reason in \a error).
QString pathRuleValue(const QString &rule, const QString &path, QString *error = nullptr);
//! The complete base name of the file split at "-" when it holds more "-" than
//! "_", otherwise at "_"; empty parts kept.
QStringList fileNameParts(const QString &fileName);

} // namespace AssetIO

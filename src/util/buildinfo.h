#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

//! The texts that identify this build of the program.
namespace BuildInfo {

//! "<version> - <build time>", the Qt application version.
QString applicationVersion();
//! The program version as dotted text ("2023.1").
QString programVersionText();
//! "yyyyMMdd.hhmmss." followed by the source revision.
QString buildId();
QDateTime buildDateTime();
//! The build kind with "_" shown as spaces.
QString buildKind();
QDate releaseDate();

} // namespace BuildInfo

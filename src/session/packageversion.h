#pragma once

#include "util/version.h"

#include <QDate>
#include <QMetaType>
#include <QString>
#include <QTime>

class QDataStream;

//! One build of a client package of the family: the two leading numbers of its
//! version and the date, time and source revision of the build. The login
//! offers a package for download when it is greater than the running client.
class KELMPackageVersion
{
public:
    enum Part { Major = 1, Minor = 2, Date = 4, Time = 8, Revision = 16, AllParts = 65535 };

    KELMPackageVersion() = default;
    KELMPackageVersion(const KELMPackageVersion &other);
    KELMPackageVersion &operator=(const KELMPackageVersion &other) = default;
    //! The numbers of \a version and the "yyyyMMdd.hhmmss.revision" of \a build;
    //! a build text that does not parse is logged and keeps what was read so far.
    KELMPackageVersion(const Version &version, const QString &build);

    int majorVersion() const { return m_major; }
    int minorVersion() const { return m_minor; }
    QDate date() const { return m_date; }
    QTime time() const { return m_time; }
    QString revision() const { return m_revision; }

    //! Numbers not negative, time unset or valid, revision null or 7 to 10 characters.
    bool isWellFormed() const;
    //! The parts of the mask joined with ".".
    QString toString(int parts = AllParts) const;

    //! Major, minor, date, then time; the revision is not compared.
    bool operator<(const KELMPackageVersion &other) const;
    bool operator>(const KELMPackageVersion &other) const { return other < *this; }

    static int registerMetaType();

private:
    friend QDataStream &operator<<(QDataStream &stream, const KELMPackageVersion &version);
    friend QDataStream &operator>>(QDataStream &stream, KELMPackageVersion &version);

    qint32 m_major = -1;
    qint32 m_minor = -1;
    QDate m_date;
    QTime m_time;
    QString m_revision;
};

QDataStream &operator<<(QDataStream &stream, const KELMPackageVersion &version);
QDataStream &operator>>(QDataStream &stream, KELMPackageVersion &version);

Q_DECLARE_METATYPE(KELMPackageVersion)

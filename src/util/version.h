#pragma once

#include <QMetaType>
#include <QString>

class QDataStream;
class QDebug;

//! A dotted version number of up to four fields; -1 marks a field not given.
//! Equality and ordering take a missing sub-revision as 0, while a missing
//! revision stays different from revision 0 (3.2 != 3.2.0, 3.2.0 == 3.2.0.0).
class Version
{
public:
    enum Field { Major = 1, Minor = 2, Revision = 4, SubRevision = 8, AllFields = 0xFFFF };

    Version() = default;
    Version(int majorVersion, int minorVersion, int revision = -1, int subRevision = -1);

    int majorVersion() const { return m_major; }
    int minorVersion() const { return m_minor; }
    int revision() const { return m_revision; }
    int subRevision() const { return m_subRevision; }

    bool isValid() const { return m_major >= 0; }
    bool isNull() const { return m_major < 0 && m_minor < 0 && m_revision < 0 && m_subRevision < 0; }
    int numParts() const;

    QString toString(int fields = AllFields) const;
    static Version fromString(const QString &text);

    bool operator==(const Version &other) const;
    bool operator!=(const Version &other) const { return !(*this == other); }
    bool operator>(const Version &other) const;
    bool operator<(const Version &other) const { return other > *this; }
    bool operator>=(const Version &other) const { return !(other > *this); }
    bool operator<=(const Version &other) const { return !(*this > other); }

    //! True when every field selected by the mask is equal as stored.
    bool matches(const Version &other, int fields) const;

    //! The running program's version.
    static const Version &current();
    static int registerMetaType();

private:
    friend QDataStream &operator<<(QDataStream &stream, const Version &version);
    friend QDataStream &operator>>(QDataStream &stream, Version &version);

    qint32 m_major = -1;
    qint32 m_minor = -1;
    qint32 m_revision = -1;
    qint32 m_subRevision = -1;
};

QDataStream &operator<<(QDataStream &stream, const Version &version);
QDataStream &operator>>(QDataStream &stream, Version &version);
QDebug operator<<(QDebug debug, const Version &version);

Q_DECLARE_METATYPE(Version)

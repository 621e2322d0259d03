#pragma once

#include "media/audioencoding.h"
#include "media/encoding.h"
#include "media/framerate.h"

#include <QDataStream>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QUuid>

namespace Ingest {

//! One output format an ingest server's output plug-ins offer for a channel. The
//! two texts and the flags other than visible are the server's; the client keeps
//! them and sends them back unchanged.
class OutputFormat
{
public:
    OutputFormat() = default;

    bool isValid() const { return !text1.isEmpty() && !text2.isEmpty(); }
    qint32 id() const { return m_id; }
    void setID(qint32 id) { m_id = id; }

    QString text1;
    QString text2;
    QString name;
    Media::Encoding videoEncoding;
    AudioEncoding audioEncoding = AudioEncoding::unknown();
    Media::FrameRate frameRate;
    bool flag1 = false;
    bool visible = true;
    bool flag3 = false;
    bool flag4 = false;
    bool flag5 = false;

private:
    friend QDataStream &operator>>(QDataStream &stream, OutputFormat &format);
    qint32 m_id = 0;
};

QDataStream &operator<<(QDataStream &stream, const OutputFormat &format);
QDataStream &operator>>(QDataStream &stream, OutputFormat &format);
//! A list of formats with a checked count.
QDataStream &operator>>(QDataStream &stream, QList<OutputFormat> &formats);

} // namespace Ingest

Q_DECLARE_METATYPE(Ingest::OutputFormat)
Q_DECLARE_METATYPE(QList<Ingest::OutputFormat>)

#pragma once

#include <QString>
#include <QStringList>

namespace TestSupport {

//! Small media files made with the ffmpeg command line at test time.
namespace MediaFixtures {

//! Runs ffmpeg with the input and output options, writing dir/name; returns the
//! path, or an empty string (with a warning) when ffmpeg failed.
QString make(const QString &dir, const QString &name, const QStringList &options);

//! A few frames of a small test picture, encoded and wrapped as the options say.
QString video(const QString &dir, const QString &name, const QStringList &outputOptions);
//! A short tone, 48 kHz mono, encoded and wrapped as the options say.
QString audio(const QString &dir, const QString &name, const QStringList &outputOptions);

} // namespace MediaFixtures

//! Collects the messages of the Qt message log while it lives, so a test can
//! check which warnings were (and were not) given.
class MediaMessageLog
{
public:
    MediaMessageLog();
    ~MediaMessageLog();

    MediaMessageLog(const MediaMessageLog &) = delete;
    MediaMessageLog &operator=(const MediaMessageLog &) = delete;

    QStringList warnings() const;
    QStringList debugs() const;
    //! Whether some warning contains the text.
    bool hasWarning(const QString &text) const;
    void clear();
};

} // namespace TestSupport

#pragma once

#include <QString>
#include <QStringList>

namespace TestSupport {

//! Small media files made with the ffmpeg command line at test time.
namespace MediaFixtures {

//! One file to make: its name and the ffmpeg output options that make it.
//! Input 0 is a small moving test picture (64 x 48, 25 fps), input 1 a
//! 48 kHz mono tone; both last 0.08 seconds, so pick streams with -map.
struct Output
{
    QString name;
    QStringList options;
};

//! Makes every output in one ffmpeg run (its start-up is the slow part) and
//! returns their paths in order, or an empty list (with a warning) when ffmpeg
//! failed.
QStringList make(const QString &dir, const QList<Output> &outputs);

//! The options that pick the picture or the tone.
QStringList video(const QStringList &options);
QStringList audio(const QStringList &options);

} // namespace MediaFixtures

} // namespace TestSupport

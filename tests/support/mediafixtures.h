#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

namespace TestSupport {

//! Small media files made with the ffmpeg command line at test time.
namespace MediaFixtures {

//! Runs the ffmpeg command line for a fixture: every decoder, encoder and
//! filter graph on one thread, so that a loaded machine shares its cores among
//! the test programs instead of each run fanning out over all of them, and a
//! time-out far above a loaded run's. `arguments` are the files, each after
//! its own options: one thread is asked for every input and the first output
//! (a later output puts oneThread() in its own options). The exit code, -1
//! when ffmpeg could not start or did not finish; on failure `err` (and the
//! log) say which run failed (`what`, or else its last output) and after how long.
int run(const QStringList &arguments, QByteArray *out = nullptr, QByteArray *err = nullptr,
        const QString &what = QString());

//! The options that keep an output's encoders (or an input's decoders) on one thread.
QStringList oneThread();

//! Puts at `path` the file that one ffmpeg run makes from the arguments (the
//! inputs and the output's options, not its path): the run is made once per
//! test program, and each case that asks for the same file gets a copy of
//! it. False with a warning when ffmpeg failed.
bool makeOnce(const QString &path, const QStringList &arguments);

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
//! failed. `seconds` sets the length of both inputs (2 frames by default).
QStringList make(const QString &dir, const QList<Output> &outputs, double seconds = 0.08);

//! The options that pick the picture or the tone.
QStringList video(const QStringList &options);
QStringList audio(const QStringList &options);

//! What the ffmpeg command line decodes from the input (its arguments, such
//! as {"-i", path}) in the raw format of the output options (for instance
//! {"-f", "s16le"} or {"-f", "rawvideo", "-pix_fmt", "rgb24"}); empty with a
//! warning when ffmpeg failed.
QByteArray decode(const QStringList &input, const QStringList &outputOptions);

//! Decodes every input file in one ffmpeg run into a file of its own (the
//! input's path with `suffix` appended) with the output options; returns
//! the decoded bytes of each, in order (empty with a warning on failure).
//! `inputOptions` go before every input (for instance {"-flags2",
//! "+skip_manual"}, which keeps the samples a container marks for skipping).
QList<QByteArray> decodeEach(const QStringList &paths, const QStringList &outputOptions, const QString &suffix,
                             const QStringList &inputOptions = QStringList());

//! The MD5 of every frame that ffmpeg decodes from the input in that pixel
//! format (the hash column of its framemd5 output), in frame order.
QStringList frameMd5s(const QStringList &input, const QString &pixelFormat);

//! Values of the first stream of that type ("a" or "v") as ffprobe shows
//! them, by entry name (for instance "sample_rate", "channels",
//! "duration_ts", "r_frame_rate"), in one ffprobe run.
QMap<QString, QString> probe(const QString &path, const QString &streamType, const QStringList &entries);

} // namespace MediaFixtures

} // namespace TestSupport

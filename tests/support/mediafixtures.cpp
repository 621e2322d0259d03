/*
 * Builds ffmpeg and ffprobe command lines, runs them, and turns the results into files, raw bytes,
 * frame hashes or stream values for tests. The ffmpeg work goes through run(), which adds the
 * thread limits, enforces the time limit and reports failures; make(), makeOnce(), decode() and
 * decodeEach() differ in the arguments they assemble and in what they do with the output.
 * frameMd5s() parses what decode() returns, while probe() calls ffprobe separately. The only state
 * kept between calls is the folder of finished files in makeOnce().
 */
#include "support/mediafixtures.h"

#include "support/testsupport.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

namespace TestSupport {

namespace MediaFixtures {

namespace {

// A run that takes a few seconds alone took up to 100 s on a machine loaded
// to four times its cores; the bound stays below a test function's own.
constexpr int RunLimitMs = 240000;

//! What a run makes, for its failure report: `what`, the last output, or
//! the inputs when it writes to its standard output.
QString described(const QStringList &arguments, const QString &what)
{
    QStringList inputs;
    // The bound leaves out the last argument, so an "-i" with nothing after it is never followed
    // past the end.
    for (int i = 0; i + 1 < arguments.size(); ++i) {
        if (arguments.at(i) == QLatin1String("-i"))
            inputs << arguments.at(i + 1);
    }
    // value() gives an empty string for an empty list, where at() would be out of range.
    const QString output = what.isEmpty() ? arguments.value(arguments.size() - 1) : what;
    if (output == QLatin1String("-") || output.startsWith(QLatin1String("pipe:")))
        return QStringLiteral("ffmpeg reading %1").arg(inputs.join(QLatin1String(", ")));
    return QStringLiteral("ffmpeg making %1 from %2").arg(output, inputs.join(QLatin1String(", ")));
}

} // namespace

QStringList oneThread()
{
    return QStringList{QStringLiteral("-threads"), QStringLiteral("1")};
}

int run(const QStringList &arguments, QByteArray *out, QByteArray *err, const QString &what)
{
    QStringList all{QStringLiteral("-filter_threads"), QStringLiteral("1"), QStringLiteral("-filter_complex_threads"),
                    QStringLiteral("1")};
    int firstOutput = -1;
    for (int i = 0; i < arguments.size(); ++i) {
        // Thread options apply to the file that follows them, so they go before each "-i". For
        // {-y, -i, a, b} the list becomes the four filter arguments, -y, -threads 1, -i a, and
        // firstOutput is 9, the place of b. Each further input moves it on, so it ends up behind
        // the last one.
        if (arguments.at(i) == QLatin1String("-i") && i + 1 < arguments.size()) {
            all << oneThread() << arguments.at(i) << arguments.at(i + 1);
            firstOutput = all.size();
            ++i;
        } else {
            all << arguments.at(i);
        }
    }
    if (firstOutput >= 0) {
        const QStringList threads = oneThread();
        // Inserting backwards at one fixed index leaves the option in front of its value. Without
        // an input nothing is inserted.
        for (int i = threads.size() - 1; i >= 0; --i)
            all.insert(firstOutput, threads.at(i));
    }
    QElapsedTimer clock;
    clock.start();
    QProcess process;
    process.start(QStringLiteral("ffmpeg"), all);
    const bool started = process.waitForStarted(RunLimitMs);
    // Gives ffmpeg an end of file on its standard input, so it cannot wait there for data.
    if (started)
        process.closeWriteChannel();
    // Starting and finishing share one limit: a start that took 1000 ms leaves 239000 ms. The
    // lower bound of 1 matters because a wait of -1 would have no time limit.
    const bool finished = started && process.waitForFinished(int(qMax<qint64>(1, RunLimitMs - clock.elapsed())));
    if (started && !finished) {
        process.kill();
        // Collects the killed process before its output is read and the QProcess is destroyed.
        process.waitForFinished();
    }
    const QByteArray standardError = process.readAllStandardError();
    if (out)
        *out = process.readAllStandardOutput();
    // A crash also gives -1, since its exit code means nothing.
    const int code = finished && process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    QString report;
    if (!started)
        report = QStringLiteral("%1: ffmpeg did not start (%2)").arg(described(arguments, what), process.errorString());
    else if (!finished)
        report = QStringLiteral("%1 did not finish within %2 s").arg(described(arguments, what)).arg(RunLimitMs / 1000);
    else if (code != 0)
        report = QStringLiteral("%1 failed after %2 ms (exit %3): %4")
                     .arg(described(arguments, what))
                     .arg(clock.elapsed())
                     .arg(code)
                     .arg(QString::fromLocal8Bit(standardError).trimmed());
    if (!report.isEmpty())
        qWarning().noquote() << "MediaFixtures:" << report;
    // On success the caller gets ffmpeg's own error output, which may hold warnings; on failure,
    // the report that includes it or names the time-out.
    if (err)
        *err = report.isEmpty() ? standardError : report.toLocal8Bit();
    return code;
}

bool makeOnce(const QString &path, const QStringList &arguments)
{
    // Shared by all calls and removed when the program ends.
    static QTemporaryDir folder;
    const QString suffix = QFileInfo(path).suffix();
    // The zero character keeps {"ab", "c"} and {"a", "bc"} apart. Only the arguments count, not
    // the contents of input files: changing an input under the same path still yields the earlier
    // result.
    const QByteArray key =
        QCryptographicHash::hash((QStringList{suffix} + arguments).join(QChar(0)).toUtf8(), QCryptographicHash::Md5)
            .toHex();
    // The suffix is kept because ffmpeg chooses the container from the file name when no format is
    // given.
    const QString made = folder.filePath(QString::fromLatin1(key) + QLatin1Char('.') + suffix);
    if (!QFileInfo::exists(made)) {
        if (!folder.isValid()) {
            qWarning() << "MediaFixtures: no folder for" << path;
            return false;
        }
        if (run(QStringList{QStringLiteral("-y")} + arguments + QStringList{made}) != 0) {
            // A partial file left here would be taken for a finished one by the next call.
            QFile::remove(made);
            return false;
        }
    }
    // QFile::copy() refuses to overwrite an existing file.
    QFile::remove(path);
    if (!QFile::copy(made, path)) {
        qWarning() << "MediaFixtures: could not copy" << made << "to" << path;
        return false;
    }
    return true;
}

QStringList make(const QString &dir, const QList<Output> &outputs, double seconds)
{
    // 0.08 becomes "0.080", which at 25 frames a second is 2 pictures and at 48000 Hz is 3840
    // samples.
    const QString length = QString::number(seconds, 'f', 3);
    QStringList arguments{QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                          QStringLiteral("-nostdin"), QStringLiteral("-y"),
                          QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-t"), length,
                          QStringLiteral("-i"), QStringLiteral("testsrc=size=64x48:rate=25"),
                          QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-t"), length,
                          QStringLiteral("-i"), QStringLiteral("sine=sample_rate=48000")};
    QStringList paths;
    for (const Output &output : outputs) {
        paths << dir + QLatin1Char('/') + output.name;
        // run() covers only the first output, so each one asks for a single thread here.
        arguments << oneThread() << output.options << paths.last();
    }
    // All names are passed on, as the report would otherwise mention only the last output.
    QStringList names;
    for (const Output &output : outputs)
        names << output.name;
    if (run(arguments, nullptr, nullptr, names.join(QLatin1String(", "))) != 0)
        return QStringList();
    return paths;
}

QStringList video(const QStringList &options)
{
    // The 0 here and the 1 in audio() follow the order of the inputs in make().
    return QStringList{QStringLiteral("-map"), QStringLiteral("0:v")} + options;
}

QStringList audio(const QStringList &options)
{
    return QStringList{QStringLiteral("-map"), QStringLiteral("1:a"), QStringLiteral("-ar"), QStringLiteral("48000")}
        + options;
}

QByteArray decode(const QStringList &input, const QStringList &outputOptions)
{
    // The final "-" sends the result to standard output, from where run() collects it.
    const QStringList arguments = QStringList{QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"),
                                              QStringLiteral("error"), QStringLiteral("-nostdin")}
                                + input + outputOptions + QStringList{QStringLiteral("-")};
    QByteArray out;
    if (run(arguments, &out) != 0)
        return QByteArray();
    return out;
}

QList<QByteArray> decodeEach(const QStringList &paths, const QStringList &outputOptions, const QString &suffix,
                             const QStringList &inputOptions)
{
    QStringList arguments{QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                          QStringLiteral("-nostdin"), QStringLiteral("-y")};
    for (const QString &path : paths)
        arguments << inputOptions << QStringLiteral("-i") << path;
    // Input i goes to output i, so the second path is mapped with "-map 1" and written to that
    // path plus the suffix.
    for (int i = 0; i < paths.size(); ++i)
        arguments << oneThread() << QStringLiteral("-map") << QString::number(i) << outputOptions << paths[i] + suffix;
    QList<QByteArray> decoded;
    if (run(arguments) != 0)
        return decoded;
    for (const QString &path : paths) {
        QFile file(path + suffix);
        // An unreadable file adds an empty entry, which keeps the results aligned with the paths;
        // a failed run returns an empty list instead.
        decoded << (file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
    }
    return decoded;
}

QStringList frameMd5s(const QStringList &input, const QString &pixelFormat)
{
    const QByteArray text = decode(input, {QStringLiteral("-pix_fmt"), pixelFormat, QStringLiteral("-f"),
                                           QStringLiteral("framemd5")});
    QStringList hashes;
    for (const QByteArray &line : text.split('\n')) {
        // Header lines start with a hash sign. A failed decode leaves one empty line, which is
        // skipped too, so the list is empty.
        if (line.startsWith('#') || line.trimmed().isEmpty())
            continue;
        // The hash is the last column: "0, 0, 0, 1, 9216, abc" gives "abc".
        hashes << QString::fromLatin1(line.split(',').last().trimmed());
    }
    return hashes;
}

QMap<QString, QString> probe(const QString &path, const QString &streamType, const QStringList &entries)
{
    QByteArray out, err;
    const QStringList arguments{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                                streamType + QStringLiteral(":0"), QStringLiteral("-show_entries"),
                                QStringLiteral("stream=") + entries.join(QLatin1Char(',')), QStringLiteral("-of"),
                                QStringLiteral("default=noprint_wrappers=1"), path};
    QMap<QString, QString> values;
    if (runProgram(QStringLiteral("ffprobe"), arguments, &out, &err) != 0) {
        qWarning() << "MediaFixtures: ffprobe failed:" << err;
        return values;
    }
    for (const QString &line : QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const int equals = line.indexOf(QLatin1Char('='));
        // A line such as "sample_rate=48000" becomes one entry. Values that ffprobe does not print
        // are absent from the map.
        if (equals > 0)
            values.insert(line.left(equals), line.mid(equals + 1).trimmed());
    }
    return values;
}

} // namespace MediaFixtures

} // namespace TestSupport

#pragma once

// A client of the run command on an X display, driven as a user would: its
// windows found by name, typed into and clicked with xdotool, and looked at.

#include <QDeadlineTimer>
#include <QDir>
#include <QImage>
#include <QPoint>
#include <QProcess>
#include <QStringList>
#include <QTest>

#include <functional>

namespace ClientWindow {

//! How long a window of the client may take to show: the client starts and
//! signs in on a machine that may be busy with other builds and tests, where a
//! start has taken over two minutes. Waits poll and end as soon as it shows.
constexpr int windowWait = 600000;

//! Runs xdotool on the display; its output, or an empty array after a failure
//! or `timeout` milliseconds (`ok` tells the two apart).
inline QByteArray xdotool(const QByteArray &display, const QStringList &arguments, bool *ok = nullptr, int timeout = 30000)
{
    if (ok)
        *ok = false;
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(display));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral("xdotool"), arguments);
    if (!process.waitForFinished(timeout)) {
        process.kill();
        process.waitForFinished(5000);
        return QByteArray();
    }
    if (ok)
        *ok = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return process.exitCode() == 0 ? process.readAllStandardOutput().trimmed() : QByteArray();
}

//! The first window on the display whose name matches `pattern`, waiting up to
//! `timeout` milliseconds for it.
inline QByteArray windowNamed(const QByteArray &display, const QString &pattern, int timeout)
{
    QDeadlineTimer deadline(timeout);
    while (!deadline.hasExpired()) {
        // Shown windows only: a window is named before it is mapped, and keys
        // typed into it then are lost.
        const QByteArray found = xdotool(display, { QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                    QStringLiteral("--name"), pattern });
        if (!found.isEmpty())
            return found.split('\n').first();
        QTest::qWait(250);
    }
    return QByteArray();
}

//! A picture of one window of the display.
inline QImage windowPicture(const QByteArray &display, const QByteArray &window)
{
    QProcess picture;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(display));
    picture.setProcessEnvironment(env);
    picture.start(QStringLiteral("import"), { QStringLiteral("-window"), QString::fromLatin1(window), QStringLiteral("png:-") });
    if (!picture.waitForFinished(60000) || picture.exitCode() != 0)
        return QImage();
    return QImage::fromData(picture.readAllStandardOutput(), "PNG");
}

inline void keepPicture(const QImage &picture, const QString &name)
{
    QDir().mkpath(QStringLiteral(KELM_BINARY_DIR "/test-artefacts"));
    picture.save(QStringLiteral(KELM_BINARY_DIR "/test-artefacts/") + name);
}

//! Signs in through the dialog of the client that runs on the display, typed
//! as a user would; the main window's id, or an empty array when it does not
//! show. Windows already on the display (\a known) are not taken for it. The
//! dialog's OK is off until the dialog has found its admin server, and a Return
//! pressed before does nothing: \a dialogReady tells from the site's side that it
//! has (see sitesDialogsReady()).
inline QByteArray signIn(const QByteArray &display, const QString &user, const QString &password,
                         const std::function<bool()> &dialogReady, const QList<QByteArray> &known = {})
{
    const QByteArray dialog = windowNamed(display, QStringLiteral("^Login - KELM Logger$"), windowWait);
    auto failed = [&](const char *why) {
        qWarning("signIn: %s; the windows: %s", why,
                 xdotool(display, { QStringLiteral("search"), QStringLiteral("--name"), QStringLiteral("."),
                                    QStringLiteral("getwindowname"), QStringLiteral("%@") })
                     .replace('\n', ", ")
                     .constData());
        keepPicture(windowPicture(display, "root"), QStringLiteral("signin-failed-%1.png").arg(user));
        return QByteArray();
    };
    if (dialog.isEmpty())
        return failed("no sign-in dialog");
    QDeadlineTimer ready(windowWait);
    while (!dialogReady() && !ready.hasExpired())
        QTest::qWait(250);
    if (!dialogReady())
        return failed("the dialog did not find its admin server");
    bool focused = false;
    xdotool(display, { QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::fromLatin1(dialog) }, &focused);
    if (!focused)
        return failed("the dialog took no focus");
    xdotool(display, { QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), user });
    xdotool(display, { QStringLiteral("key"), QStringLiteral("Tab") });
    xdotool(display, { QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), password });
    xdotool(display, { QStringLiteral("key"), QStringLiteral("Return") });
    QDeadlineTimer deadline(windowWait);
    while (!deadline.hasExpired()) {
        const QByteArray found = xdotool(display, { QStringLiteral("search"), QStringLiteral("--name"),
                                                    QStringLiteral("^KELM Logger$") });
        for (const QByteArray &window : found.split('\n')) {
            if (!window.isEmpty() && !known.contains(window))
                return window;
        }
        QTest::qWait(250);
    }
    return failed("no main window after the sign-in");
}

//! Whether the site's admin service has been asked for a single sign-on server
//! more than \a before times, which a sign-in dialog does once it has found its
//! admin server; \a siteLog gives what the site logged.
inline std::function<bool()> sitesDialogsReady(std::function<QByteArray()> siteLog, int before = 0)
{
    return [siteLog = std::move(siteLog), before] { return siteLog().count("GET /service-details/sso") > before; };
}

inline bool isGrey(QRgb pixel)
{
    return qAbs(qRed(pixel) - 128) < 8 && qAbs(qGreen(pixel) - 128) < 8 && qAbs(qBlue(pixel) - 128) < 8;
}

//! The middle of the capture view's tile: the thumbnail of the site's capture is
//! the only grey picture near the top of the window (its preview shows nothing yet).
inline QPoint captureTile(const QImage &window)
{
    for (int y = 0; y < qMin(window.height(), 200); ++y) {
        int run = 0;
        for (int x = 0; x < window.width(); ++x) {
            run = isGrey(window.pixel(x, y)) ? run + 1 : 0;
            // A tile is some 60 pixels wide and 30 high.
            if (run >= 40 && y + 20 < window.height() && isGrey(window.pixel(x - 20, y + 20)))
                return QPoint(x - 20, y + 15);
        }
    }
    return QPoint();
}

//! Where the logging panel's text entry is: its help text, drawn dim (grey, never
//! white), on the right half of the window between the table's head and the
//! timeline. The table may say something in white text of its own above it (its
//! stored entries still on their way), and that line goes once they are read:
//! a block of text with a white pixel in it is not the entry.
inline QPoint textEntry(const QImage &window)
{
    const int left = window.width() * 60 / 100;
    const int right = window.width() * 95 / 100;
    const auto isText = [](QRgb pixel) { return qGray(pixel) > 140 && qAbs(qRed(pixel) - qBlue(pixel)) < 20; };
    const auto isWhite = [](QRgb pixel) { return qGray(pixel) > 200; };
    QPoint first;
    bool white = false;
    for (int y = window.height() * 35 / 100; y < window.height() * 75 / 100; ++y) {
        QPoint found;
        bool rowWhite = false;
        for (int x = left; x < right; ++x) {
            const QRgb pixel = window.pixel(x, y);
            if (isText(pixel) && found.isNull())
                found = QPoint(x, y);
            rowWhite = rowWhite || isWhite(pixel);
        }
        if (!found.isNull()) {
            // Still inside one block of text.
            if (first.isNull())
                first = found;
            white = white || rowWhite;
            continue;
        }
        if (!first.isNull() && !white)
            return first;
        first = QPoint();
        white = false;
    }
    return white ? QPoint() : first;
}

inline void clickAt(const QByteArray &display, const QByteArray &window, const QPoint &point)
{
    xdotool(display, { QStringLiteral("mousemove"), QStringLiteral("--window"), QString::fromLatin1(window),
                       QString::number(point.x()), QString::number(point.y()), QStringLiteral("click"),
                       QStringLiteral("1") });
}

//! Switches the client's window to live logging (Alt+L) and picks the site's
//! running capture in its capture view; false when no tile showed.
inline bool chooseLiveCapture(const QByteArray &display, const QByteArray &window, const QString &pictureName)
{
    QPoint tile;
    QImage picture;
    // A key can go astray while the window takes the focus: it is pressed again
    // until the capture view shows.
    for (int attempt = 0; attempt < 5 && tile.isNull(); ++attempt) {
        xdotool(display, { QStringLiteral("windowraise"), QString::fromLatin1(window) });
        xdotool(display, { QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::fromLatin1(window) });
        // To the focused window, as a keyboard gives it: a key sent to a named
        // window is a synthetic event, which the window may ignore.
        xdotool(display, { QStringLiteral("key"), QStringLiteral("alt+l") });
        QDeadlineTimer deadline(15000);
        while (tile.isNull() && !deadline.hasExpired()) {
            QTest::qWait(500);
            picture = windowPicture(display, window);
            tile = captureTile(picture);
        }
    }
    keepPicture(picture, pictureName);
    if (tile.isNull())
        return false;
    clickAt(display, window, tile);
    return true;
}

} // namespace ClientWindow

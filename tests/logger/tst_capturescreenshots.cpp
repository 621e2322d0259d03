// The capture view on a real display, kept as a picture: five captures of two
// ingest hosts with their thumbnails, in ganged mode with two ticked tiles.

#include "support/broadcastsender.h"
#include "support/windowwait.h"
#include "support/ingestreststandin.h"
#include "support/xvfbdisplay.h"

#include "clients/json/ingestjsonclient.h"
#include "logger/captureview.h"
#include "util/imageutils.h"
#include "util/settings.h"
#include "widgets/style/quillmerestyle.h"

#include <QDir>
#include <QPainter>
#include <QtTest>

using TestSupport::IngestRestStandIn;

namespace {

QByteArray thumbnail(const QColor &colour, const QString &text)
{
    QImage image(160, 90, QImage::Format_RGB32);
    QLinearGradient gradient(0, 0, 160, 90);
    gradient.setColorAt(0, colour);
    gradient.setColorAt(1, colour.darker(300));
    QPainter painter(&image);
    painter.fillRect(image.rect(), gradient);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPixelSize(22);
    painter.setFont(font);
    painter.drawText(image.rect(), Qt::AlignCenter, text);
    // Ended before the image is read, so that no painter is still at work on it while it is
    // encoded.
    painter.end();
    return Util::imageToPng(image);
}

} // namespace

class TestCaptureScreenshots : public QObject
{
    Q_OBJECT

private slots:
    void gangedCaptures()
    {
        Settings::instance()->setValue(Settings::Key("refresh-thumbnail-interval"), 0, Settings::SessionStore);
        // The application takes ownership of the style. The palette comes second, because setting
        // a style can put the palette back to that style's own.
        QApplication::setStyle(new QuillmereStyle);
        QApplication::setPalette(QuillmereStyle::applicationPalette());
        IngestRestStandIn hosts[2];
        const QUuid ids[2] = { QUuid::createUuid(), QUuid::createUuid() };
        const char *names[] = { "Studio A wide", "Studio A close", "Pitch cam", "Tunnel <b>cam</b>", "Press room" };
        const QColor colours[] = { QColor(200, 60, 40), QColor(40, 120, 200), QColor(40, 160, 60),
                                   QColor(160, 120, 30), QColor(120, 60, 160) };
        QVariantList lists[2];
        for (int i = 0; i < 5; ++i) {
            const QUuid job = QUuid::createUuid();
            // Captures 0 and 1 go to the first host, 2 to 4 to the second. The loop index is also
            // the channel: i = 3 gives channel 3, capture id 103 and "Match day 4" on host 1.
            const int host = i < 2 ? 0 : 1;
            lists[host] << QVariantMap{ { "source_names", QStringList{ QString::fromLatin1(names[i]) } },
                                        { "server_id", ids[host].toString(QUuid::WithoutBraces) },
                                        { "channel", i },
                                        { "job_id", job.toString(QUuid::WithoutBraces) },
                                        { "capture_id", 100 + i },
                                        { "clipname", QStringLiteral("Match day %1").arg(i + 1) } };
            // Stored under the job id the list entry carries. With another id the tile would stay
            // without its picture and the wait below would run out.
            hosts[host].setThumbnail(job, thumbnail(colours[i], QStringLiteral("CH %1").arg(i + 1)));
        }
        for (int host = 0; host < 2; ++host) {
            hosts[host].setCaptureCallsNeedLogin(false);
            hosts[host].setCaptures(lists[host]);
            QVERIFY(hosts[host].start());
        }
        CaptureView::Sources sources;
        // Builds new clients on every call, with the host ids that the captures name as server_id.
        // It captures hosts and ids by reference, so both are declared before the view and outlive
        // it.
        sources.clients = [&] {
            QList<QSharedPointer<Ingest::JSONClient>> clients;
            for (int host = 0; host < 2; ++host) {
                auto client = QSharedPointer<Ingest::JSONClient>::create(QHostAddress(QHostAddress::LocalHost),
                                                                         ids[host], 1);
                client->pointAt(QHostAddress(QHostAddress::LocalHost), hosts[host].port(), 0);
                clients << client;
            }
            return clients;
        };
        CaptureView view(sources);
        // Preference 1 labels the tiles with the source name.
        view.setDisplayPreference(1);
        view.setSingleSelection(false);
        view.resize(560, 200);
        view.show();
        // A hidden view asks no host, so the window has to be up before the refresh.
        QVERIFY(TestSupport::exposed(&view));
        view.refresh();
        // The hosts answer separately. The rows used below exist once both lists are in.
        QTRY_COMPARE(view.captures().size(), 5);
        auto pictures = [&view] {
            for (int row = 0; row < 5; ++row) {
                if (qvariant_cast<QPixmap>(view.model()->index(row, 0).data(Qt::DecorationRole)).isNull())
                    return false;
            }
            return true;
        };
        // A capture whose request is still counted is asked again at a later tick.
        QTRY_VERIFY_WITH_TIMEOUT((view.refreshThumbnails(), pictures()), 10000);
        // Tiles are ordered by channel, so rows 1 and 3 are "Studio A close" and "Tunnel
        // <b>cam</b>", one from each host.
        for (int row : { 1, 3 })
            view.model()->setData(view.model()->index(row, 0), Qt::Checked, Qt::CheckStateRole);
        view.setCurrentIndex(view.model()->index(1, 0));
        QCoreApplication::processEvents();
        const QString dir = QStringLiteral(KELM_BINARY_DIR "/screenshots");
        // The result is not looked at here: without the directory the save below fails, and the
        // test with it.
        QDir().mkpath(dir);
        QVERIFY(view.grab().toImage().save(dir + QStringLiteral("/capture-view.png")));
    }
};

int main(int argc, char **argv)
{
    return TestSupport::runOnDisplay<TestCaptureScreenshots>(argc, argv);
}
#include "tst_capturescreenshots.moc"

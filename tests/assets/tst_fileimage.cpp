#include "assets/assetregister.h"
#include "assets/file.h"
#include "assets/image.h"
#include "assetsfixture.h"
#include "data/imageessencedata.h"
#include "support/messagelog.h"

#include <QtTest>

using Kelm::File;
using Kelm::FilePtr;
using Kelm::Image;
using Kelm::ImagePtr;
using TestSupport::HttpStandIn;
using TestSupport::MessageLog;

namespace {

// Builds a record that looks freshly loaded. The location record and the file data inside it keep
// separate modification marks, so both are cleared; otherwise setting the ids would count as edits
// to be sent.
Kelm::FileLocationData fileRecord(int id, int assetId)
{
    Kelm::FileData data;
    data.setFileID(id);
    data.asset().setAssetID(assetId);
    Kelm::FileLocationData record(data);
    record.clearModified();
    record.fileData().clearModified();
    return record;
}

// The asset id is the essence id plus 3000, so image 20 belongs to asset 3020.
Kelm::ImageEssenceData imageRecord(int id, const QString &thumbnail)
{
    Kelm::ImageEssenceData record;
    record.setEssenceID(id);
    record.asset().setAssetID(id + 3000);
    record.setThumbnail(thumbnail);
    record.clearModified();
    return record;
}

} // namespace

class TestFileImage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void fileGetLoadsOnlyWhatItCreates();
    void fileFailedLoadKeepsIdAndEdits();
    void fileWritesItsHeaderOnlyWithAnAssetId();
    void imageKeepsItsPictureAcrossReloads();
    void imageStatusFlags();

private:
    AssetsFixture m_fixture;
};

void TestFileImage::initTestCase()
{
    QVERIFY(m_fixture.start());
}

void TestFileImage::init()
{
    // Clearing the requests as well as the routes lets each test count from zero.
    m_fixture.server.clearRoutes();
    m_fixture.server.clearRequests();
    // Two answers in succession: the first load of file 9 fails with status 500, the second one
    // succeeds. fileFailedLoadKeepsIdAndEdits() depends on this order.
    m_fixture.server.addRoute("GET", "/files/9", { HttpStandIn::json(QVariantMap{ { "error", "down" } }, 500),
                                                   HttpStandIn::qvariant(fileRecord(9, 3009).toJSON()) });
    m_fixture.server.addRoute("GET", "/files/*", [](const TestSupport::HttpStandInRequest &request) {
        // The id is cut from the request path, so /files/5 is answered with file 5 of asset 3005.
        const int id = request.target.mid(int(qstrlen("/files/"))).toInt();
        return HttpStandIn::qvariant(fileRecord(id, id + 3000).toJSON());
    });
    m_fixture.server.addRoute("GET", "/images/*", [](const TestSupport::HttpStandInRequest &request) {
        const int id = request.target.mid(int(qstrlen("/images/"))).toInt();
        return HttpStandIn::json(imageRecord(id, "same.png").toJSON());
    });
    m_fixture.server.addRoute("PUT", "/assets/*", { HttpStandIn::json(QVariantMap()) });
}

void TestFileImage::fileGetLoadsOnlyWhatItCreates()
{
    FilePtr loaded = File::get(5, 1);
    QVERIFY(loaded->isValid());
    QCOMPARE(loaded->assetId(), 3005);
    // The file is valid as soon as get() returns, after exactly one request; the second get()
    // below finds it and adds none.
    QCOMPARE(m_fixture.server.requests("GET", "/files/5").size(), 1);
    QCOMPARE(File::get(5, 1), loaded);
    QCOMPARE(m_fixture.server.requests().size(), 1);
    bool created = false;
    // Puts an empty file in the register without loading it, which is the case get() must leave
    // alone.
    FilePtr unloaded = Kelm::AssetRegister::instance()->findOrCreateFile(6, created);
    QVERIFY(created && !unloaded->isValid());
    QCOMPARE(File::get(6, 1), unloaded); // exists: returned as it is
    QVERIFY(!unloaded->isValid());
    QCOMPARE(m_fixture.server.requests().size(), 1);
    QVERIFY(loaded->loadThumbnail().isNull());
}

void TestFileImage::fileFailedLoadKeepsIdAndEdits()
{
    FilePtr file(new File(fileRecord(9, 3009), false)); // unregistered: only the test runs passes
    // Takes the place of the answer set in init(): the first write is refused and the next one
    // accepted.
    m_fixture.server.addRoute("PUT", "/assets/*", { HttpStandIn::json(QVariantMap{ { "error", "x" } }, 500),
                                                    HttpStandIn::json(QVariantMap()) });
    MessageLog log;
    file->setComment("unsent", 0); // the write fails: the edit stays marked
    // Sent off the GUI thread: the failure has come back once the mark is there again.
    QTRY_VERIFY_WITH_TIMEOUT(m_fixture.server.routeHits("PUT", "/assets/*") == 1
                                 && file->assetData()->isFieldModified(Kelm::AssetData::CommentField),
                             10000);
    // The pass ends with Done although the load failed. The file is invalid but keeps its id, so a
    // later pass can try again.
    QCOMPARE(file->generate(), Kelm::Asset::Done);
    QVERIFY(!file->isValid());
    QCOMPARE(file->id(), 9);
    QVERIFY(log.contains(QtWarningMsg, "File::generate - could not load"));
    QCOMPARE(file->generate(), Kelm::Asset::Done);
    QVERIFY(file->isValid());
    // The server's record has no comment, so this text can only be the local edit, carried over
    // the reload.
    QCOMPARE(file->locationData().fileData().asset().comment(), QString("unsent"));
    QVERIFY(file->updateNow());
    // The refused write is in the list too; the last request is the one that updateNow() sent.
    QCOMPARE(requestJson(m_fixture.server.requests("PUT", "/assets/3009").last()).toMap().value("comment"),
             QVariant("unsent"));
}

void TestFileImage::fileWritesItsHeaderOnlyWithAnAssetId()
{
    // With the asset id -1 there is no address to write the comment to, so updateNow() reports
    // false and no request goes out.
    FilePtr file = File::fromData(fileRecord(12, -1));
    file->setComment("nowhere", 1);
    QVERIFY(!file->updateNow());
    QCOMPARE(m_fixture.server.requests().size(), 0);
}

void TestFileImage::imageKeepsItsPictureAcrossReloads()
{
    Kelm::ImageEssenceData record = imageRecord(20, "same.png");
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    record.setThumbnailImage(picture);
    // Cleared again after the picture was set, so that a mark found later must come from the
    // reload.
    record.clearModified();
    ImagePtr image = Image::fromData(record);
    QCOMPARE(image->generate(), Kelm::Asset::Done);
    QCOMPARE(m_fixture.server.requests("GET", "/images/20").size(), 1);
    // The server names the same thumbnail, same.png, as the record did, so the picture already
    // held remains in use.
    QCOMPARE(image->previewImage(), picture); // not fetched again
    QVERIFY(!image->record().isFieldModified(Kelm::ImageEssenceData::ThumbnailField));
    QVERIFY(!image->updateNow());
    // The load of the record is still the only request: no picture was fetched and nothing was
    // written.
    QCOMPARE(m_fixture.server.requests().size(), 1);
}

void TestFileImage::imageStatusFlags()
{
    ImagePtr plain = Image::fromData(imageRecord(30, QString()));
    QVERIFY(plain->previewImage().isNull());
    QVERIFY(!(plain->statusFlags() & 8));
    ImagePtr named(new Image(imageRecord(31, "n.png"), false));
    // The flag depends on the record naming a thumbnail; no picture has been given to this image.
    QVERIFY(named->statusFlags() & 8);
    QCOMPARE(named->debugString(), QString("IMAGE 31"));
}

QTEST_GUILESS_MAIN(TestFileImage)
#include "tst_fileimage.moc"

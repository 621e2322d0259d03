// A program that knows the restore records through their own header only, as a
// tool or plug-in would: the records still travel inside variants, written and
// read back by type name, with no other record file linked in.
#include "data/restorejob.h"

#include <QtTest>

using Zuv::RestoreItem;
using Zuv::RestoreJob;

class TestRestoreJobAlone : public QObject
{
    Q_OBJECT

private slots:
    void registeredBeforeFirstUse();
    void jobTravelsInAVariantStream();
};

void TestRestoreJobAlone::registeredBeforeFirstUse()
{
    // A reader meets the type by name before any value of it was made here.
    QVERIFY(QMetaType::type("Zuv::RestoreJob") != QMetaType::UnknownType);
    QVERIFY(QMetaType::type("Zuv::RestoreItem") != QMetaType::UnknownType);
}

void TestRestoreJobAlone::jobTravelsInAVariantStream()
{
    RestoreItem item;
    item.id = QUuid::createUuid();
    item.clipId = 12;
    item.name = QStringLiteral("shot 4");
    item.messages = QStringList{QStringLiteral("queued")};
    RestoreJob job;
    job.id = 7;
    job.name = QStringLiteral("night restore");
    job.items = {item};
    job.time = QDateTime(QDate(2024, 3, 1), QTime(22, 5), Qt::UTC);

    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << QVariant::fromValue(job) << QVariant::fromValue(item);
        QCOMPARE(out.status(), QDataStream::Ok);
    }
    QVariant readJob;
    QVariant readItem;
    QDataStream in(bytes);
    in >> readJob >> readItem;
    QCOMPARE(in.status(), QDataStream::Ok);
    QVERIFY(readJob.canConvert<RestoreJob>());
    const RestoreJob back = readJob.value<RestoreJob>();
    QCOMPARE(back.id, 7);
    QCOMPARE(back.name, job.name);
    QCOMPARE(back.time, job.time);
    QCOMPARE(back.items.size(), 1);
    QCOMPARE(back.items.first().id, item.id);
    QCOMPARE(back.items.first().messages, item.messages);
    QCOMPARE(readItem.value<RestoreItem>().clipId, 12);
}

QTEST_GUILESS_MAIN(TestRestoreJobAlone)
#include "tst_restorejobalone.moc"

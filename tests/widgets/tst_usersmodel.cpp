// The users model: the rows of its two modes, the check boxes and the pictures.

#include "widgets/metadataservice.h"
#include "widgets/usersmodel.h"

#include <QMutex>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>

namespace {

Kelm::UserData user(const QString &name, const QImage &picture = QImage())
{
    Kelm::UserData record;
    record.setUsername(name);
    if (!picture.isNull())
        record.setThumbnailImage(picture);
    return record;
}

Kelm::UserData userWithThumbnail(const QString &name, const QString &thumbnail)
{
    Kelm::UserData record;
    record.setUsername(name);
    record.setThumbnail(thumbnail);
    return record;
}

// A metadata service that has a picture for "ann.png" only and answers it only
// when the test lets it (a slow server); it counts the pictures asked for.
class PictureService : public Kelm::MetadataService
{
public:
    PictureService() { Kelm::MetadataService::setInstance(this); }
    ~PictureService() override
    {
        held.release(100);
        Kelm::MetadataService::setInstance(nullptr);
    }

    QImage thumbnail(const QString &name) override
    {
        {
            QMutexLocker lock(&mutex);
            asked.append(name);
        }
        if (name != QLatin1String("ann.png"))
            return QImage();
        held.tryAcquire(1, 30000);
        QImage image(3, 2, QImage::Format_ARGB32);
        image.fill(Qt::green);
        return image;
    }
    QStringList askedFor()
    {
        QMutexLocker lock(&mutex);
        return asked;
    }

    QList<Kelm::CustomMetaDataConfigurationBasicDetails> templateList(bool *ok) override { return none(ok); }
    Kelm::CustomMetaDataConfigurationData configuration(int, bool *ok) override { return none(ok); }
    QList<Kelm::CustomMetaDataFieldData> allCustomFields(bool *ok) override { return none(ok); }
    QList<Kelm::MetadataMapping> metadataMappings(bool, bool, bool *ok) override { return none(ok); }
    QList<Kelm::UserData> usersBasicDetails(bool *ok) override { return none(ok); }
    bool updateCustomField(const Kelm::CustomMetaDataFieldData &) override { return false; }
    Kelm::CustomMetaDataFieldData customFieldById(int, bool *ok) override { return none(ok); }
    bool updateUser(Kelm::UserData &) override { return false; }

    QSemaphore held;

private:
    // Every other call fails with an empty answer.
    struct None
    {
        template<typename T>
        operator T() const
        {
            return T();
        }
    };
    static None none(bool *ok)
    {
        if (ok)
            *ok = false;
        return None();
    }

    QMutex mutex;
    QStringList asked;
};

QStringList shownNames(const UsersModel &model)
{
    QStringList names;
    for (int row = 0; row < model.rowCount(); ++row)
        names.append(model.data(model.index(row, 0)).toString());
    return names;
}

} // namespace

class TestUsersModel : public QObject
{
    Q_OBJECT

private slots:
    void rowsOfBothModes_data()
    {
        QTest::addColumn<bool>("checkable");
        QTest::addColumn<QStringList>("checked");
        QTest::addColumn<QStringList>("shown");
        // Checkable: every user, whatever is checked.
        QTest::newRow("checkable") << true << QStringList{ "cy" } << QStringList{ "ann", "bob", "cy" };
        // Not checkable: the checked users in the order of the user list.
        QTest::newRow("display order follows users")
            << false << QStringList{ "cy", "ann" } << QStringList{ "ann", "cy" };
        // A checked name that matches no user still takes a row, with an empty name.
        QTest::newRow("unknown checked name") << false << QStringList{ "bob", "zed" } << QStringList{ "bob", "" };
        QTest::newRow("nothing checked") << false << QStringList{} << QStringList{};
        // The names are compared case-sensitively.
        QTest::newRow("case matters") << false << QStringList{ "Ann" } << QStringList{ "" };
    }
    void rowsOfBothModes()
    {
        QFETCH(bool, checkable);
        QFETCH(QStringList, checked);
        QFETCH(QStringList, shown);
        UsersModel model;
        model.setUsers({ user("ann"), user("bob"), user("cy") });
        model.setCheckable(checkable);
        model.setCheckedUsers(checked);
        QCOMPARE(shownNames(model), shown);
        QCOMPARE(model.columnCount(), 1);
        QVERIFY(!model.parent(model.index(0, 0)).isValid());
        QCOMPARE(bool(model.flags(model.index(0, 0)) & Qt::ItemIsUserCheckable), checkable);
        QCOMPARE(model.data(model.index(0, 0), Qt::CheckStateRole).isValid(), checkable);
    }

    void checkBoxesEditTheCheckedNames()
    {
        UsersModel model;
        model.setUsers({ user("ann"), user("bob") });
        model.setCheckable(true);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        const QModelIndex bob = model.index(1, 0);

        QVERIFY(model.setData(bob, Qt::Checked, Qt::CheckStateRole));
        QVERIFY(model.setData(bob, Qt::Checked, Qt::CheckStateRole));
        QCOMPARE(model.checkedUsers(), (QStringList{ "bob", "bob" }));
        QCOMPARE(model.data(bob, Qt::CheckStateRole).toInt(), int(Qt::Checked));
        QCOMPARE(model.data(model.index(0, 0), Qt::CheckStateRole).toInt(), int(Qt::Unchecked));

        QVERIFY(model.setData(bob, Qt::Unchecked, Qt::CheckStateRole));
        QVERIFY(model.checkedUsers().isEmpty());

        // Another role changes nothing but still reports the row as changed.
        QVERIFY(model.setData(bob, "x", Qt::EditRole));
        QVERIFY(model.checkedUsers().isEmpty());
        QCOMPARE(changed.count(), 4);
        QVERIFY(!model.setData(QModelIndex(), Qt::Checked, Qt::CheckStateRole));
        QCOMPARE(changed.count(), 4);
    }

    void usersAreSetOnce()
    {
        UsersModel model;
        model.setCheckable(true);
        model.setUsers({ user("ann") });
        model.setUsers({ user("bob"), user("cy") });
        QCOMPARE(shownNames(model), QStringList{ "ann" });
    }

    void invalidIndexAndOtherColumns()
    {
        UsersModel model;
        model.setUsers({ user("ann") });
        model.setCheckable(true);
        QCOMPARE(model.data(QModelIndex()), QVariant(false));
        QVERIFY(!model.data(model.index(0, 1)).isValid());
        QVERIFY(!model.data(model.index(0, 0), Qt::ToolTipRole).isValid());
        // A row past the end shows the empty user rather than reading past the list.
        QCOMPARE(model.data(model.index(5, 0)).toString(), QString());
    }

    void pictures_data()
    {
        const QSize standard = UsersModel::defaultPicture().size();
        QTest::addColumn<QSize>("own");
        QTest::addColumn<QSize>("shown");
        QTest::newRow("none: the default picture") << QSize() << standard;
        QTest::newRow("smaller keeps its size") << QSize(4, 3) << QSize(4, 3);
        // Larger pictures shrink to the default's box, keeping their shape.
        QTest::newRow("wide") << QSize(standard.width() * 4, standard.width()) << QSize(standard.width(), standard.width() / 4);
        QTest::newRow("tall") << QSize(standard.height(), standard.height() * 2) << QSize(standard.height() / 2, standard.height());
    }
    void pictures()
    {
        QFETCH(QSize, own);
        QFETCH(QSize, shown);
        QVERIFY(!UsersModel::defaultPicture().isNull());
        QImage picture;
        if (own.isValid()) {
            picture = QImage(own, QImage::Format_ARGB32);
            picture.fill(Qt::red);
        }
        UsersModel model;
        model.setUsers({ user("ann", picture) });
        model.setCheckable(true);
        const QVariant decoration = model.data(model.index(0, 0), Qt::DecorationRole);
        QCOMPARE(decoration.userType(), int(QMetaType::QImage));
        QCOMPARE(decoration.value<QImage>().size(), shown);
    }

    // A picture the server keeps is fetched in the background: the view paints
    // the default picture at once and is told when the user's own arrives; a
    // picture the server cannot give is asked for once, however often the view
    // repaints.
    void picturesFromTheServer()
    {
        PictureService service;
        UsersModel model;
        model.setUsers({ userWithThumbnail("ann", "ann.png"), userWithThumbnail("bob", "bob.png") });
        model.setCheckable(true);
        const QModelIndex ann = model.index(0, 0);
        const QModelIndex bob = model.index(1, 0);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        const QSize standard = UsersModel::defaultPicture().size();
        // The server holds its answer: the view still gets a picture at once.
        for (int repaint = 0; repaint < 5; ++repaint)
            QCOMPARE(model.data(ann, Qt::DecorationRole).value<QImage>().size(), standard);
        service.held.release();
        QTRY_VERIFY_WITH_TIMEOUT(!changed.isEmpty(), 20000);
        QCOMPARE(changed.first().at(0).toModelIndex(), ann);
        QCOMPARE(model.data(ann, Qt::DecorationRole).value<QImage>().size(), QSize(3, 2));
        QCOMPARE(service.askedFor(), QStringList{ "ann.png" });

        changed.clear();
        for (int repaint = 0; repaint < 5; ++repaint)
            QCOMPARE(model.data(bob, Qt::DecorationRole).value<QImage>().size(), standard);
        QTRY_VERIFY_WITH_TIMEOUT(!changed.isEmpty(), 20000);
        QCOMPARE(changed.first().at(0).toModelIndex(), bob);
        for (int repaint = 0; repaint < 5; ++repaint)
            QCOMPARE(model.data(bob, Qt::DecorationRole).value<QImage>().size(), standard);
        QCoreApplication::processEvents();
        QCOMPARE(service.askedFor(), (QStringList{ "ann.png", "bob.png" }));
    }
};

QTEST_MAIN(TestUsersModel)
#include "tst_usersmodel.moc"

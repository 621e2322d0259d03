// Users and groups: application and feature names, the user record's JSON form,
// rights written as held, and the logged-in user's record shared between threads.

#include "../support/messagelog.h"

#include "data/userdata.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QtConcurrent>

using namespace Kelm;

namespace {

// Text that does not parse, or whose top level is not an object, gives an empty map and no error,
// so a typo in a literal shows up later as missing fields.
QVariantMap map(const char *json)
{
    return QJsonDocument::fromJson(json).object().toVariantMap();
}

} // namespace

// Qt Test runs the slots in the order they are declared and takes the rows for accountFlags from
// accountFlags_data. The tests build their own records, except the last one, which works on the
// process-wide current user.
class TestUserData : public QObject
{
    Q_OBJECT

private slots:
    void appNames()
    {
        TestSupport::MessageLog log;
        // An unknown name adds no bit and is reported in one warning, while the known names beside
        // it still count: 4 | 16 = 20.
        QCOMPARE(int(appsFromInternalNames({appToInternalName(4), appToInternalName(16), "nosuch"})), 20);
        QCOMPARE(log.warnings(), QStringList{"Kelm::appsFromInternalNames: unknown app: \"nosuch\""});
        QCOMPARE(int(appsFromInternalNames({"all"})), 65535);
        QCOMPARE(appsToInternalNames(Apps()), QStringList{"none"});
        const QStringList all = appsToInternalNames(Apps(65535));
        // The 16 set bits give 13 names, because bits without a name, such as 512 below, are left
        // out. The name "none" stands for the empty set alone, and "all" comes last.
        QCOMPARE(all.size(), 13);
        QVERIFY(!all.contains("none"));
        QCOMPARE(all.last(), QStringLiteral("all"));
        QVERIFY(all.contains("internal"));
        // allApps is a smaller set than the 65535 that "all" reads as: it yields 7 names, not 13.
        QCOMPARE(appsToInternalNames(Apps(allApps)).size(), 7);
        QCOMPARE(appToInternalName(512), QStringLiteral("unknown"));
        QCOMPARE(appTable().size(), 14);

        // The warning from the first part must go, or the check for an empty list below would
        // fail.
        log.clear();
        // This lookup accepts the name with or without the "premiere_" prefix and gives PanelApp
        // both times, silently. appsFromInternalNames does not know the prefix: the same prefixed
        // text gives 0 there.
        QCOMPARE(internalNameToMap("premiere_" + appToInternalName(32)), PanelApp);
        QCOMPARE(internalNameToMap(appToInternalName(32)), PanelApp);
        QVERIFY(log.warnings().isEmpty());
        QCOMPARE(internalNameToMap("nosuch"), NoApp);
        QCOMPARE(log.warnings().size(), 1);
        QCOMPARE(int(appsFromInternalNames({"premiere_" + appToInternalName(32)})), 0);
        // The program's own name is the application a session is matched by.
        QCOMPARE(internalNameToMap("logger"), LoggerApp);
    }

    void featureNames()
    {
        QCOMPARE(featuresToNames(Features()), QStringList{"none"});
        const QStringList all = featuresToNames(Features(allFeatures));
        QCOMPARE(all.size(), 16);
        // These two names are missing although every bit of allFeatures is set, so they lie
        // outside that mask. The 16 names still read back to exactly allFeatures.
        QVERIFY(!all.contains("delete_own_files") && !all.contains("expedat"));
        QCOMPARE(int(featuresFromNames(all)), allFeatures);
        TestSupport::MessageLog log;
        // Names are matched by case: "scan" gives 128 and "upload" 1024, while "Scan" is unknown
        // and only warned about.
        QCOMPARE(int(featuresFromNames({"scan", "Scan", "upload"})), 128 | 1024);
        QCOMPARE(log.warnings(), QStringList{"Kelm::featuresFromNames: unknown feature: \"Scan\""});
        QCOMPARE(featureTable().size(), 19);

        log.clear();
        // The flags print as one comma-separated text and the application as its internal name,
        // both without quotes. The space between them is the one QDebug puts between items.
        qDebug() << Features(ScanFeature | UploadFeature) << LoggerApp;
        QCOMPARE(log.debugs(), QStringList{"scan, upload logger"});
    }

    void rightsWrittenAsHeld()
    {
        UserAndGroupData admin;
        // An administrator who holds no features and one application is the case where held and
        // effective rights differ most clearly.
        admin.fromJSON(map(R"({"is_administrator": true, "features": [], "applications": ["logger"]})"));
        QCOMPARE(int(admin.effectiveFeatures()), allFeatures);
        QCOMPARE(int(admin.effectiveApplications()), allApps);
        // The effective getters widen the rights, but toJSON writes what is held. Were the
        // effective set written, saving an administrator would turn implied rights into stored
        // ones that outlast the role.
        const QVariantMap json = admin.toJSON().toMap();
        QCOMPARE(json.value("features").toStringList(), QStringList{"none"});
        QCOMPARE(json.value("applications").toStringList(), QStringList{"logger"});

        UserAndGroupData user;
        user.setApplications(LoggerApp);
        // BrowseApp comes with LoggerApp in the effective set without having been granted.
        QCOMPARE(int(user.effectiveApplications()), int(LoggerApp | BrowseApp));

        UserData inherited;
        inherited.fromJSON(map(R"({"group_features": ["scan"]})"));
        // The inherited role widens the group rights in the same way, and again the written list
        // stays at "scan".
        inherited.setInheritedAdministrator(true);
        QCOMPARE(int(inherited.effectiveGroupFeatures()), allFeatures);
        QCOMPARE(inherited.toJSON().toMap().value("group_features").toStringList(), QStringList{"scan"});
        QCOMPARE(inherited.toJSON().toMap().value("is_inherited_administrator").toBool(), true);
    }

    void defaultUser()
    {
        const QVariantMap json = UserData().toJSON().toMap();
        QCOMPARE(json.value("identity_source").toString(), QStringLiteral("kelm"));
        QCOMPARE(json.value("is_password_changeable").toBool(), true);
        // Fields that were not set are left out of the JSON instead of being written empty. The
        // key doubles as the failure message, so a failing loop tells which one appeared.
        for (const char *key : {"password", "is_maintainer", "group_applications", "group_features", "groups",
                                "user_id", "thumbnail_path", "fullname"})
            QVERIFY2(!json.contains(key), key);
    }

    void accountFlags_data()
    {
        // The flags are bits that combine. For 6 = 2 | 4, bit 2 decides the source, "quillmere"
        // over "ad", while bit 4 still makes the password unchangeable.
        QTest::addColumn<int>("flags");
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("changeable");
        QTest::addColumn<bool>("maintainer");
        QTest::newRow("none") << 0 << "kelm" << true << false;
        QTest::newRow("maintainer") << 1 << "kelm" << true << true;
        QTest::newRow("shared storage") << 2 << "quillmere" << true << false;
        QTest::newRow("directory") << 4 << "ad" << false << false;
        QTest::newRow("both sources") << 6 << "quillmere" << false << false;
        // Bit 8 has the is_maintainer key written without bit 1 and blocks password changes, but
        // leaves the source at "kelm".
        QTest::newRow("service") << 8 << "kelm" << false << true;
    }
    void accountFlags()
    {
        QFETCH(int, flags);
        QFETCH(QString, source);
        QFETCH(bool, changeable);
        QFETCH(bool, maintainer);
        UserData user;
        user.setAccountFlags(flags);
        const QVariantMap json = user.toJSON().toMap();
        QCOMPARE(json.value("identity_source").toString(), source);
        QCOMPARE(json.value("is_password_changeable").toBool(), changeable);
        QCOMPARE(json.contains("is_maintainer"), maintainer);
    }

    void readAndMarks()
    {
        UserData user;
        // Set beforehand to show that reading replaces the ID: the JSON has no user_id, so the 5
        // falls back to 0.
        user.setUserID(5);
        user.fromJSON(map(R"({"username": "ann", "password": "pw", "group_applications": [],
                              "groups": ["b", "a", "b"], "thumbnail": "ab12.png", "fullname": ""})"));
        QCOMPARE(user.userID(), 0);
        // Groups keep their order and their duplicates; they are neither sorted nor made unique.
        QCOMPARE(user.groups(), (QStringList{"b", "a", "b"}));
        // An empty list that was read differs from a missing one: the field counts as modified and
        // is written as "none", whereas a default user has no such key.
        QVERIFY(user.isFieldModified(UserData::GroupApplicationsField));
        QVERIFY(user.isFieldModified(UserData::PasswordField));
        const QVariantMap json = user.toJSON().toMap();
        QCOMPARE(json.value("group_applications").toStringList(), QStringList{"none"});
        QVERIFY(json.value("thumbnail_path").toString().endsWith("/ab12.png"));
        QCOMPARE(json.value("password").toString(), QStringLiteral("pw"));
        QCOMPARE(json.value("fullname").toString(), QString());
        QCOMPARE(user.credentials().userName, QStringLiteral("ann"));
        QCOMPARE(user.credentials().password, QStringLiteral("pw"));

        user.clearModified();
        // Setting the value already held does not mark the field, so a ModifiedOnly record leaves
        // the password out.
        user.setPassword(QStringLiteral("pw"));
        QVERIFY(!user.toJSON(SystemData::ModifiedOnly).toMap().contains("password"));
        user.setFullname(QString("x"));
        user.setFullname(QString());
        QCOMPARE(user.toJSON(SystemData::ModifiedOnly).toMap().value("fullname").toString(), QString());
        QVERIFY(!user.toJSON(SystemData::ModifiedOnly).toMap().contains("email"));
    }

    void thumbnailNamesNeverLeaveTheFolder()
    {
        TestSupport::MessageLog log;
        UserAndGroupData user;
        user.setThumbnail(QStringLiteral("../../etc/passwd"));
        // The name is written back as it was given. Only the derived path is withheld, and a
        // warning is logged in its place.
        const QVariantMap json = user.toJSON().toMap();
        QCOMPARE(json.value("thumbnail").toString(), QStringLiteral("../../etc/passwd"));
        QVERIFY(!json.contains("thumbnail_path"));
        QVERIFY(log.contains(QtWarningMsg, QStringLiteral("no path for thumbnail name")));
    }

    void passwordNeverInDisplayForms()
    {
        UserData user;
        user.setUsername("ann");
        user.setPassword("hunter2");
        const QVariantMap masked = user.toJSON(SystemData::MaskSecrets).toMap();
        // Six asterisks for a seven-character password: the mask does not give away the length.
        QCOMPARE(masked.value("password").toString(), QStringLiteral("******"));
        TestSupport::MessageLog log;
        qDebug() << user;
        qInfo() << user;
        QCOMPARE(log.texts().size(), 2);
        QVERIFY(!log.texts().join('\n').contains("hunter2"));
        // The name must still appear; otherwise an empty output would pass the password check
        // above.
        QVERIFY(log.texts().first().contains("ann"));

        // A masked password read back is no new password.
        user.clearModified();
        // The stored password survives because the mask is recognised on reading. The marks were
        // cleared first, since setPassword above had set the one checked here.
        user.fromJSON(masked);
        QCOMPARE(user.password(), QStringLiteral("hunter2"));
        QVERIFY(!user.isFieldModified(UserData::PasswordField));
    }

    void currentUserIsSharedAndGuarded()
    {
        UserData::setCurrentLogin("first", "first-pw");
        QCOMPARE(UserData::current().username(), QStringLiteral("first"));
        // A copy handed out is the caller's own.
        UserData copy = UserData::current();
        copy.setUsername("changed");
        QCOMPARE(UserData::current().username(), QStringLiteral("first"));

        // Readers on other threads see a whole login, never half of one.
        std::atomic<bool> torn{false};
        // The password is the name plus "-pw" in each login the writer stores, so a mismatch
        // within one copy means that a read fell between two writes.
        auto reader = QtConcurrent::run([&torn] {
            for (int i = 0; i < 20000; ++i) {
                const UserData user = UserData::current();
                const QString name = user.username();
                if (!name.isEmpty() && user.password() != name + "-pw")
                    torn = true;
            }
        });
        for (int i = 0; i < 20000; ++i) {
            // The name changes with each step, user0 to user6 and round again, so consecutive
            // logins differ and a mixed read can be noticed.
            const QString name = QStringLiteral("user%1").arg(i % 7);
            UserData::setCurrentLogin(name, name + "-pw");
        }
        // The reader must be done before "set" is stored below: that record has no matching
        // "set-pw" and would count as torn. The lambda also refers to a local variable of this
        // function.
        reader.waitForFinished();
        QVERIFY(!torn);
        UserData whole;
        whole.setUsername("set");
        UserData::setCurrent(whole);
        QCOMPARE(UserData::current().username(), QStringLiteral("set"));
    }
};

QTEST_GUILESS_MAIN(TestUserData)
#include "tst_userdata.moc"

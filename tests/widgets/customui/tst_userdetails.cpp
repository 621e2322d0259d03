// The user button and the user-details dialog: names and pictures shown, no
// password shown, updates sent off the GUI thread with only the changed fields,
// a refused update keeping the dialog open.

#include "widgets/imagelabel.h"
#include "widgets/userbutton.h"
#include "widgets/userdetailsdialog.h"

#include "fakemetadataservice.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>

namespace {

// The modified marks are cleared after loading, so the record counts as one fresh from the server.
// Tests that look at which fields are sent rely on this: whatever is marked later was changed by
// the dialog.
Kelm::UserData user()
{
    Kelm::UserData u;
    u.fromJSON(QVariantMap{{"user_id", 12}, {"username", "ann"}, {"email", "ann@example.org"}, {"status", "in"}});
    u.clearModified();
    return u;
}

} // namespace

// Tests that reach the metadata service build their own FakeMetadataService before the button or
// dialog, so it is destroyed after them. Updates and thumbnails arrive in the background, so those
// tests run the event loop before they check results.
class TestUserDetails : public QObject
{
    Q_OBJECT

private slots:
    void buttonShowsNameAndPicture()
    {
        FakeMetadataService service;
        QImage big(64, 64, QImage::Format_ARGB32);
        big.fill(Qt::red);
        service.thumbnails.insert(QStringLiteral("ann.png"), big);
        UserButton button;
        Kelm::UserData u = user();
        button.setUser(u);
        QCOMPARE(button.text(), QStringLiteral("ann"));
        QCOMPARE(button.iconSize(), QSize(20, 18)); // the default picture
        u.setFullname(QStringLiteral("Ann Smith"));
        u.setThumbnail(QStringLiteral("ann.png"));
        // Setting the user again must refresh both parts: the full name now takes the place of the
        // username, and the 64x64 picture is shrunk to 18x18.
        button.setUser(u);
        QCOMPARE(button.text(), QStringLiteral("Ann Smith"));
        QTRY_COMPARE(button.iconSize(), QSize(18, 18)); // fetched in the background, scaled to fit
        QVERIFY(!button.user().thumbnailImage().isNull());
    }

    void noIdOpensNothing()
    {
        // Static, so the lambda can count in it without a capture.
        static int runs = 0;
        UserButton::setDialogFunction([](Kelm::UserData &) {
            ++runs;
            return false;
        });
        UserButton button;
        // A default-made user has no id, so the click must not reach the dialog function; the same
        // button with user 12 reaches it once.
        button.setUser(Kelm::UserData());
        button.click();
        QCOMPARE(runs, 0);
        button.setUser(user());
        button.click();
        QCOMPARE(runs, 1);
        // The function belongs to the class, not to this button, so it would stay in force for
        // later tests.
        UserButton::setDialogFunction(nullptr);
    }

    void dialogShowsNoPassword()
    {
        UserDetailsDialog dialog;
        dialog.setUser(user());
        for (const char *name : {"lineEdit_password", "lineEdit_confirm_password"}) {
            QLineEdit *edit = dialog.field(QLatin1String(name));
            QVERIFY(edit);
            QVERIFY(edit->text().isEmpty());
            QVERIFY(!edit->isEnabled());
        }
        QVERIFY(!dialog.field(QStringLiteral("lineEdit_userName"))->isEnabled());
        QCOMPARE(dialog.field(QStringLiteral("lineEdit_userName"))->text(), QStringLiteral("ann"));
    }

    void unchangedSendsNothing()
    {
        FakeMetadataService service;
        UserDetailsDialog dialog;
        dialog.setUser(user());
        dialog.accept();
        // Checked without running the event loop: with nothing modified, accept() finishes at
        // once.
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(service.updatedUsers.isEmpty());
    }

    void changedStatusOnly_data()
    {
        QTest::addColumn<bool>("refuse");
        QTest::newRow("server takes it") << false;
        QTest::newRow("server refuses") << true;
    }
    void changedStatusOnly()
    {
        QFETCH(bool, refuse);
        FakeMetadataService service;
        service.refuseUpdates = refuse;
        UserDetailsDialog dialog;
        dialog.setUser(user());
        // The spaces matter: the service must receive "out", while a refused dialog must still
        // show the text exactly as typed.
        dialog.field(QStringLiteral("lineEdit_status"))->setText(QStringLiteral("  out  "));
        QSignalSpy finished(&dialog, &UserDetailsDialog::updateFinished);
        dialog.accept();
        QVERIFY(finished.wait(5000));
        QCOMPARE(finished.at(0).at(0).toBool(), !refuse);
        QCOMPARE(service.updatedUsers.size(), 1);
        const Kelm::UserData sent = service.updatedUsers.first();
        QCOMPARE(sent.status(), QStringLiteral("out"));
        // toJSON(1) also writes some keys of an unmodified user. Taking those away leaves the keys
        // written because of a change, here "status" alone.
        QStringList marked = sent.toJSON(1).toMap().keys();
        for (const QString &always : user().toJSON(1).toMap().keys()) // written even when unchanged
            marked.removeAll(always);
        QCOMPARE(marked.join(QLatin1Char(',')), QStringLiteral("status"));
        // Rejected is also the result a QDialog starts with, so in the refused case this shows
        // that the dialog was never accepted.
        QCOMPARE(dialog.result(), refuse ? int(QDialog::Rejected) : int(QDialog::Accepted));
        // A refusal is said, with the server's reason, and the dialog keeps what was typed.
        auto *notice = dialog.findChild<QMessageBox *>(QStringLiteral("user_not_saved"));
        QCOMPARE(notice != nullptr, refuse);
        if (refuse) {
            QVERIFY2(notice->text().contains(QStringLiteral("Forbidden: viewer may not do this")),
                     qPrintable(notice->text()));
            QCOMPARE(dialog.field(QStringLiteral("lineEdit_status"))->text(), QStringLiteral("  out  "));
        }
    }
};

QTEST_MAIN(TestUserDetails)
#include "tst_userdetails.moc"

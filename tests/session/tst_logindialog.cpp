// The sign-in dialog shows its message whole, whatever rows show beside it: a
// message that wraps to more lines makes the dialog taller instead of being cut
// at top and bottom.

#include "session/logindialog.h"
#include "support/windowwait.h"

#include <QLabel>
#include <QLayout>
#include <QtTest>

class TestLoginDialog : public QObject
{
    Q_OBJECT

private slots:
    void messageIsShownWhole_data()
    {
        QTest::addColumn<bool>("error");
        QTest::addColumn<bool>("address");
        QTest::addColumn<bool>("cluster");
        QTest::newRow("error, address") << true << true << false;
        QTest::newRow("error, address and group") << true << true << true;
        QTest::newRow("message, address") << false << true << false;
    }
    void messageIsShownWhole()
    {
        QFETCH(bool, error);
        QFETCH(bool, address);
        QFETCH(bool, cluster);
        LoginDialog dialog;
        dialog.show();
        QVERIFY(TestSupport::exposed(&dialog));
        const QString text = QStringLiteral("Admin server not available.  Please enter the IP address of the Admin "
                                            "server or select a different Server Group:");
        dialog.setAddressVisible(address);
        dialog.setClusterChoiceVisible(cluster);
        if (error)
            dialog.setError(text);
        else
            dialog.setMessage(text);
        auto *message = dialog.findChild<QLabel *>(QStringLiteral("message"));
        QVERIFY(message);
        QTRY_VERIFY2(message->height() >= message->heightForWidth(message->width()),
                     qPrintable(QStringLiteral("the message has %1 of the %2 pixels it needs")
                                    .arg(message->height())
                                    .arg(message->heightForWidth(message->width()))));
    }

    // After a long error with both rows, the short message of a connected
    // server: the address row comes right under the message that names it, and
    // the dialog gives the room back instead of leaving a gap.
    void dialogFollowsWhatItShows()
    {
        LoginDialog dialog;
        dialog.show();
        QVERIFY(TestSupport::exposed(&dialog));
        dialog.setAddressVisible(true);
        dialog.setClusterChoiceVisible(true);
        dialog.setError(QStringLiteral("Admin server not available.  Please enter the IP address of the Admin "
                                       "server or select a different Server Group:"));
        QTRY_VERIFY(dialog.height() >= dialog.layout()->totalHeightForWidth(dialog.width()));
        const int tall = dialog.height();
        dialog.setClusterChoiceVisible(false);
        dialog.setMessage(QStringLiteral("Connected to Admin server at:"));
        dialog.setAddress(QStringLiteral("127.0.0.1"));
        auto *message = dialog.findChild<QLabel *>(QStringLiteral("message"));
        auto *address = dialog.findChild<QWidget *>(QStringLiteral("address"));
        QVERIFY(message && address);
        QTRY_VERIFY(dialog.height() < tall);
        QCOMPARE(message->height(), message->heightForWidth(message->width()));
        const int gap = address->geometry().top() - message->geometry().bottom();
        QVERIFY2(gap <= 24, QByteArray::number(gap).constData());
        // Nothing to resize, so the window manager offers no handle for it.
        QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
    }
};

QTEST_MAIN(TestLoginDialog)
#include "tst_logindialog.moc"

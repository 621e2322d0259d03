// The channel configuration's change announcements: receivers connected and
// disconnected by slot text, with the warnings a wrong hook-up gives.

#include "support/messagelog.h"

#include "ingest/channelconfiguration.h"
#include "ingest/channelconfiguration_p.h"

#include <QTest>

using Channel::Configuration;
using TestSupport::MessageLog;

// Hooked up through SLOT text, which Qt matches by signature, so the slot spells its parameter
// type in full, exactly as the tests do in their SLOT() strings. Fields are kept in order of
// arrival.
class FieldReceiver : public QObject
{
    Q_OBJECT

public:
    QList<Configuration::Field> fields;

public slots:
    void onChanged(Channel::Configuration::Field field) { fields.append(field); }
};

class TestChannelConfiguration : public QObject
{
    Q_OBJECT

private slots:
    void announcesToConnectedReceivers()
    {
        Configuration configuration(3);
        QCOMPARE(configuration.channel(), 3);
        FieldReceiver receiver;
        QVERIFY(configuration.connectConfigurationChanged(&receiver, SLOT(onChanged(Channel::Configuration::Field))));
        // The private object is reached as a QObject child of the configuration, which lets the
        // test trigger announcements directly.
        auto *d = configuration.findChild<Channel::ConfigurationPrivate *>();
        QVERIFY(d);
        d->notifyConfigurationChanged(Configuration::DISK_SPACE);
        d->onManagedServerConnectionChanged(true);
        QCOMPARE(receiver.fields, (QList<Configuration::Field>{Configuration::DISK_SPACE,
                                                                Configuration::SERVER_CONNECTION}));
        // Leaving out the slot still ends the hook-up made with one: the ACTIVE announcement that
        // follows must leave the count at 2.
        QVERIFY(configuration.disconnectConfigurationChanged(&receiver));
        d->notifyConfigurationChanged(Configuration::ACTIVE);
        QCOMPARE(receiver.fields.size(), 2);
    }

    void wrongHookUpsWarn()
    {
        Configuration configuration(1);
        FieldReceiver receiver;
        // The log has to exist before the faulty calls, since their warnings are looked up in it
        // afterwards.
        MessageLog log;
        QVERIFY(!configuration.connectConfigurationChanged(nullptr, SLOT(onChanged(Channel::Configuration::Field))));
        QVERIFY(log.contains(QtWarningMsg, {"no target for connection to", "onChanged"}));
        // This receiver was never connected, so there is nothing to undo; the call returns false
        // and warns instead of passing silently.
        QVERIFY(!configuration.disconnectConfigurationChanged(&receiver,
                                                              SLOT(onChanged(Channel::Configuration::Field))));
        QVERIFY(log.contains(QtWarningMsg, "Configuration::disconnectValueChanged - failed to disconnect"));
    }
};

QTEST_GUILESS_MAIN(TestChannelConfiguration)
#include "tst_channelconfiguration.moc"

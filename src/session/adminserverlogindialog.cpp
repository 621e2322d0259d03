/*
 * Runs the login dialog: it looks for an admin server, lets the user pick a server group or type
 * an address, checks that the versions fit and signs in. Connection changes, a wait timer and the
 * list of clusters lead to setState(), which sets up the form for each state and, once connected,
 * starts the update check and the single sign-on lookup. checkLogin() does the sign-in while
 * events keep running, so other slots can be called in the middle of it. The destructor stores the
 * chosen group and address, which the constructor and initialise() read the next time.
 */
#include "session/adminserverlogindialog.h"

#include "clients/json/adminjsonclient.h"
#include "data/userdata.h"
#include "services/messages/systemmessagehandler.h"
#include "services/servicekind.h"
#include "services/servicemonitor.h"
#include "session/adminserver.h"
#include "session/packageversion.h"
#include "session/ssooptions.h"
#include "util/backgroundwork.h"
#include "util/buildinfo.h"
#include "util/commandlineparser.h"
#include "util/offthreadcall.h"
#include "util/settings.h"
#include "util/synchttp.h"
#include "util/timer.h"

#include <QDebug>
#include <QPointer>
#include <QPushButton>
#include <QThread>
#include <QShortcut>
#include <QTextDocumentFragment>
#include <QTimer>
#include <QUrl>

#include <memory>

namespace {

// Built on first use, as are the two keys below, so they don't depend on the order in which static
// objects of different files are set up.
const Settings::Key &serverGroupKey()
{
    static const Settings::Key key("server-group");
    return key;
}

const Settings::Key &adminServerKey()
{
    static const Settings::Key key("admin-server");
    return key;
}

const Settings::Key &manualConnectionKey()
{
    static const Settings::Key key("manual-connection");
    return key;
}

// Same number of fields, and major and minor equal; a client before 3.2.0.0 does
// not fit a server of exactly 3.2.0.0.
bool compatible(const Version &client, const Version &server)
{
    if (client.numParts() != server.numParts() || !server.matches(client, Version::Major | Version::Minor))
        return false;
    const Version threeTwo(3, 2, 0, 0);
    return !(client < threeTwo && server == threeTwo);
}

} // namespace

// Keeps the dialog's state and its background work. It is a QObject child of the dialog, so it
// still exists while the dialog's own destructor runs.
class AdminServerLoginDialog::AdminServerLoginDialogPrivate : public QObject
{
    Q_OBJECT

public:
    AdminServerLoginDialogPrivate(AdminServerLoginDialog *dialog, int kind) : QObject(dialog), applicationKind(kind), q(dialog)
    {
        // Ten seconds for one search. Each start() begins the count anew, so changing the address
        // or the group gives the new search its full time.
        waitTimer.setInterval(10000);
        waitTimer.setSingleShot(true);
        connect(&waitTimer, &QTimer::timeout, this, &AdminServerLoginDialogPrivate::onWaitTimeout);
    }
    // A lookup still under way is asked to give up its request (its HTTP wait
    // ends on the request) and forgotten; the application's end waits for it, so
    // that it never outlives what it uses (the TLS library's first set-up, which
    // cannot be cut short, takes seconds on a busy machine).
    ~AdminServerLoginDialogPrivate() override { ssoLookup.cancel(); }

    void updateCheck();
    void singleSignOn();
    void lookUpSingleSignOn(const QHostAddress &adminServer);
    void applySingleSignOn(const QString &user, const QString &cookie);

    // Sent with the login as the application, and compared with a package's product in the update
    // check.
    int applicationKind;
    State state = Searching;
    // The update check's request to the admin service, which may take long or
    // never answer: the dialog stays live meanwhile and Cancel ends it.
    Util::OffThreadCall updateCall;
    QTimer waitTimer;
    // Set by Ctrl+U and not cleared again: from then on this dialog neither looks up nor applies a
    // single sign-on.
    bool singleSignOnLeft = false;
    // The single sign-on lookup under way, if any (its thread deletes itself).
    Util::BackgroundWork ssoLookup;
    // The group stored by an earlier run, valid only until it turns up in the list or a group is
    // chosen. While it is valid no other group is picked automatically.
    Cluster settingsCluster;
    AdminServerLoginDialog *q;

public slots:
    void autoConnect() { q->accept(); }

    void onExitSSOMode()
    {
        singleSignOnLeft = true;
        q->setSingleSignOnMode(false);
    }

    // The announcement comes after the server's first answers, so by Connected the release and the
    // remember-me switch have been asked for.
    void onConnectionAvailable(bool connected) { setState(connected ? Connected : NotAvailable); }

    void onWaitTimeout()
    {
        // The timer may still fire after the state has moved on, and must not turn a connection
        // that has come up into an error.
        if (state == Searching)
            setState(NotAvailable);
    }

    void setState(State next);
    void onAvailableClustersChanged();
};

void AdminServerLoginDialog::AdminServerLoginDialogPrivate::setState(State next)
{
    Admin::Server *admin = Admin::Server::instance();
    switch (next) {
    case Searching:
        q->setMessage(AdminServerLoginDialog::tr("Searching for Admin server..."));
        q->button(QDialogButtonBox::Ok)->setEnabled(false);
        break;
    case Waiting:
        q->setMessage(QString());
        q->button(QDialogButtonBox::Ok)->setEnabled(false);
        break;
    case NotAvailable:
        q->setError(q->currentCluster().isValid()
                        ? AdminServerLoginDialog::tr("Admin server not available.  Please enter the IP address of the "
                                                     "Admin server or select a different Server Group:")
                        : AdminServerLoginDialog::tr(
                            "Admin server not available.  Please enter the IP address of the Admin server:"));
        // Any means that no host was chosen, so the field is left blank for the user rather than
        // showing an address nobody could connect to.
        q->setAddress(admin->hostAddress().isNull() || admin->hostAddress() == QHostAddress(QHostAddress::Any)
                          ? QString()
                          : admin->hostAddress().toString());
        q->setAddressVisible(true);
        // OK stays available without a connection, because pressing it is how a typed address gets
        // tried: checkLogin() picks it up from the field.
        q->button(QDialogButtonBox::Ok)->setEnabled(!admin->isSigningIn());
        break;
    default: {
        q->setMessage(QString());
        q->setAddress(admin->hostAddress().toString());
        // The address is shown when the server reports manual mode, or when the connection in use
        // was reached through an override. With mode 2 and no override it stays hidden.
        const bool manual = admin->networkMode() == 1 || (admin->isConnected() && !admin->manualAddress().isNull());
        if (manual) {
            q->setMessage(AdminServerLoginDialog::tr("Connected to Admin server at:"));
            q->setAddressVisible(true);
        } else {
            q->setAddressVisible(false);
        }
        q->setRememberLoginVisible(admin->allowRememberMe());
        updateCheck();
        q->button(QDialogButtonBox::Ok)->setEnabled(!admin->isSigningIn());
        break;
    }
    }
    state = next;
    // The single sign-on lookup asks the admin service and reads files of a
    // share: both may wait long, so they run off the GUI thread and fill the form
    // when they come back, unless the user has begun meanwhile.
    if (next == Connected && !singleSignOnLeft)
        lookUpSingleSignOn(admin->hostAddress());
}

void AdminServerLoginDialog::AdminServerLoginDialogPrivate::lookUpSingleSignOn(const QHostAddress &adminServer)
{
    // Connected can be set again, by checkLogin() for one, while an earlier lookup still runs;
    // that one is left to finish.
    if (ssoLookup.isRunning())
        return;
    struct Found
    {
        QString user;
        QString cookie;
    };
    // Shared by the worker, which fills it, and the slot, which reads it after the work has
    // finished. It therefore needs no lock, and lives as long as either holds it.
    auto found = std::make_shared<Found>();
    // Taken here because widgets may only be touched on the GUI thread. The form's values serve as
    // a snapshot to tell whether the user has typed since; the current user's are what the lookup
    // signs its request with.
    const QString formUser = q->username();
    const QString formPassword = q->password();
    const QString user = Kelm::UserData::current().username();
    const QString password = Kelm::UserData::current().password();
    // Drops the slot of the previous lookup. Without this, each lookup would add one more, and the
    // old ones would run again with their own outdated results.
    ssoLookup.disconnect(this);
    connect(&ssoLookup, &Util::BackgroundWork::finished, this, [this, found, formUser, formPassword] {
        // What the user typed meanwhile stays; so does a sign-in under way.
        if (q->username() != formUser || q->password() != formPassword)
            return;
        applySingleSignOn(found->user, found->cookie);
    });
    ssoLookup.start([found, adminServer, user, password] {
        Timer timer(QStringLiteral("sso"));
        // A null address leaves both strings empty, which applySingleSignOn() takes as nothing
        // found.
        const QHostAddress sso = ssoServerAddress(adminServer, user, password);
        if (sso.isNull())
            return;
        found->user = ssoUser(sso);
        found->cookie = ssoCookie(sso);
    });
}

void AdminServerLoginDialog::AdminServerLoginDialogPrivate::applySingleSignOn(const QString &user, const QString &cookie)
{
    Admin::Server *admin = Admin::Server::instance();
    // All of this is tested when the answer arrives, since the connection may have gone, Ctrl+U
    // may have been pressed or a sign-in may have begun during the lookup. A user without a
    // cookie, or a cookie without a user, is of no use.
    if (state != Connected || singleSignOnLeft || admin->isSigningIn() || user.isEmpty() || cookie.isEmpty())
        return;
    q->setUsername(user);
    // The cookie travels in the password field, so checkLogin() passes it to login() like a typed
    // password and needs no path of its own.
    q->setPassword(cookie);
    q->setSingleSignOnMode(true);
    // setState() may have shown the choice for a server that allows it; it is hidden again because
    // the field now holds a cookie.
    q->setRememberLoginVisible(false);
}

void AdminServerLoginDialog::AdminServerLoginDialogPrivate::updateCheck()
{
    // A state change while a check waits (the connection coming and going) does
    // not start a second one.
    if (updateCall.isRunning())
        return;
    const KELMPackageVersion own(Version::current(), BuildInfo::buildId());
    struct Answer
    {
        bool ok = false;
        QList<Admin::ClientDownloadInfo> packages;
    };
    // Owned by the request as well as by this call: if the wait is cancelled this method returns,
    // and a request that is still running can write its answer without touching a dead stack
    // frame.
    auto answer = std::make_shared<Answer>();
    const QHostAddress host = Admin::Server::instance()->hostAddress();
    const QString user = q->username();
    const QString password = q->password();
    const bool finished = updateCall.run([answer, host, user, password] {
        Admin::JSONClient client(host, user, password);
        answer->ok = client.getClients(answer->packages, host);
    });
    // Covers both a cancelled wait and a failed request; neither is shown to the user, as the
    // sign-in does not depend on the check.
    if (!finished || !answer->ok)
        return;
    const QList<Admin::ClientDownloadInfo> &packages = answer->packages;
    // Starting from the running build means that only something newer can win. If the own version
    // ranks 3 and the packages rank 2, 5 and 4, then 5 is taken and 4 no longer beats it.
    KELMPackageVersion best = own;
    QString bestUrl;
    for (const Admin::ClientDownloadInfo &package : qAsConst(packages)) {
        qDebug() << "checking:" << package.fileName;
        if (package.product != applicationKind || package.platform != AdminServerLoginDialog::platformName())
            continue;
        const KELMPackageVersion version(package.version, package.build);
        if (version > best) {
            best = version;
            bestUrl = package.localUrl;
            qDebug() << "  matched";
        }
    }
    // Either nothing newer fits this product and platform, or the newest one that does came
    // without a local URL.
    if (bestUrl.isEmpty())
        return;
    const QUrl url(bestUrl);
    // Only a web address is offered; anything else from the server is not shown.
    if (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")) {
        // The user info is stripped so that a name or password inside the URL stays out of the
        // log.
        qWarning() << "url" << url.toString(QUrl::RemoveUserInfo) << "is not a web address";
        return;
    }
    SyncHttp http(url.host(), 80);
    http.setTimeout(2000);
    const quint64 length = http.makeCall(url.path());
    qDebug() << "head:" << url.host() << url.path() << qint64(length);
    // Zero and the largest quint64 both count as no usable answer. The debug line above shows the
    // latter as -1, because of its cast to qint64.
    if (length > 0 && length != std::numeric_limits<quint64>::max())
        q->setDownloadLink(AdminServerLoginDialog::tr("Update available."), bestUrl);
    else
        qWarning() << "url" << url.toString(QUrl::RemoveUserInfo) << "was not reachable";
}

// Runs once from initialise() and again whenever the list changes, so it has to leave a choice
// made earlier alone. Only the first usable group, or the stored one when it appears, is chosen
// from here.
void AdminServerLoginDialog::AdminServerLoginDialogPrivate::onAvailableClustersChanged()
{
    qDebug() << "onAvailableClustersChanged";
    const QList<Cluster> clusters = ServiceMonitor::instance()->clusters();
    q->setClusters(clusters);
    qDebug() << "clusters:" << clusters.size() << " setting:" << settingsCluster;
    if (clusters.isEmpty()) {
        q->setClusterChoiceVisible(false);
        return;
    }
    // With a single group there is nothing to choose, though it is still selected below.
    q->setClusterChoiceVisible(clusters.size() >= 2);
    // No stored group is waited for. If the monitor already has a cluster, that one stays;
    // otherwise the first in the list is taken.
    if (!settingsCluster.isValid()) {
        if (ServiceMonitor::instance()->cluster().isValid())
            return;
        qDebug() << "..first time.  using first available cluster";
        q->setCurrentCluster(clusters.first());
        q->clusterChosen(clusters.first());
        return;
    }
    for (const Cluster &cluster : clusters) {
        // Compared by uuid alone, since the stored cluster carries only a placeholder name.
        if (cluster.uuid == settingsCluster.uuid) {
            qDebug() << "..matched from settings";
            // Emptied once matched, so that a later change of the list does not pull the selection
            // back to the stored group.
            settingsCluster = Cluster();
            q->setCurrentCluster(cluster);
            q->clusterChosen(cluster);
            return;
        }
    }
    // Nothing is chosen even though other groups are there: the stored one may still be announced,
    // and the next change of the list brings us back here.
    qDebug() << "..cluster from settings not seen yet";
}

QString AdminServerLoginDialog::platformName()
{
    return QStringLiteral("linux");
}

AdminServerLoginDialog::AdminServerLoginDialog(QWidget *parent, Qt::WindowFlags flags, int applicationKind)
    : LoginDialog(parent, flags), d(new AdminServerLoginDialogPrivate(this, applicationKind))
{
    auto *shortcut = new QShortcut(QKeySequence(QStringLiteral("Ctrl+U")), this);
    shortcut->setContext(Qt::WindowShortcut);
    connect(shortcut, &QShortcut::activated, d, &AdminServerLoginDialogPrivate::onExitSSOMode);
    connect(Admin::Server::instance(), &ManagedServer::connectionChanged, d,
            &AdminServerLoginDialogPrivate::onConnectionAvailable);
    connect(ServiceMonitor::instance(), &ServiceMonitor::clustersChanged, d,
            &AdminServerLoginDialogPrivate::onAvailableClustersChanged);
    // A missing or malformed value gives a null uuid. settingsCluster then stays invalid, and the
    // first group found will be used.
    const QUuid group(Settings::instance()->value(serverGroupKey(), QString()).toString());
    if (!group.isNull())
        d->settingsCluster = Cluster(group, QStringLiteral("dummy"));
    qDebug() << "Cluster from Settings:" << d->settingsCluster;
    // Named with its class because a virtual call from a constructor would not reach a derived
    // class anyway. It comes last, as it needs d, the connections and the stored group.
    AdminServerLoginDialog::initialise();
}

// Stores the choices only if there is a connection, so a dialog closed without one leaves the
// earlier settings as they were. The form's fields can still be read here, because the base class
// is destroyed afterwards.
AdminServerLoginDialog::~AdminServerLoginDialog()
{
    Admin::Server *admin = Admin::Server::instance();
    if (!admin->isConnected())
        return;
    const Cluster preferred = ServiceMonitor::instance()->cluster();
    qDebug() << "ignoring any cluster other than" << preferred.name;
    ServiceMonitor::instance()->setPreferredCluster(preferred, true);
    admin->registerMessageHandler();
    const QHostAddress dynamic = ServiceMonitor::instance()->hostAddress(ServiceKind::Admin);
    // An override equal to the address that discovery found does not count as manual, so the next
    // start follows discovery again and is not tied to one host.
    const bool manual =
        admin->networkMode() == 1 || (!admin->manualAddress().isNull() && admin->manualAddress() != dynamic);
    qDebug() << "network mode is manual:" << manual << "override ip:" << admin->manualAddress().toString()
             << "dynamic ip: " << dynamic.toString() << "storing manual ip:" << address();
    Settings *settings = Settings::instance();
    settings->setValue(manualConnectionKey(), manual, Settings::LocalStore);
    // Without manual mode the stored address is cleared, which keeps an old host from turning up
    // in the field next time.
    settings->setValue(adminServerKey(), manual ? address() : QString(), Settings::LocalStore);
    settings->setValue(serverGroupKey(), currentCluster().uuid.toString(), Settings::LocalStore);
}

AdminServerLoginDialog::State AdminServerLoginDialog::state() const
{
    return d->state;
}

void AdminServerLoginDialog::initialise()
{
    // Has to come before the address is applied below: it may call clusterChosen(), which clears
    // the manual address and would undo one that was already set.
    d->onAvailableClustersChanged();
    if (!Admin::Server::instance()->isConnected()) {
        d->waitTimer.start();
        d->setState(Searching);
    }
    LoginDialog::initialise();
    QString address;
    bool manual = false;
    // The "database" option wins over "admin", and either wins over the settings. An address from
    // the command line is always treated as manual, whereas a stored one needs its flag set.
    if (CommandLineParser::isSet(QStringLiteral("database"))) {
        address = CommandLineParser::valueOr(QStringLiteral("database"), QVariant()).toString();
        manual = true;
    } else if (CommandLineParser::isSet(QStringLiteral("admin"))) {
        address = CommandLineParser::valueOr(QStringLiteral("admin"), QVariant()).toString();
        manual = true;
    } else {
        address = Settings::instance()->value(adminServerKey(), QString()).toString();
        manual = Settings::instance()->value(manualConnectionKey(), false).toBool();
    }
    setAddress(address);
    if (manual && !address.isEmpty()) {
        setMessage(tr("Manually connecting to Admin server..."));
        Admin::Server::instance()->setManualAddress(QHostAddress(address));
    }
}

int AdminServerLoginDialog::checkLogin()
{
    // The base class checks first, and its refusal is returned as it is, before the server is
    // involved.
    const int base = LoginDialog::checkLogin();
    if (base != Accepted)
        return base;
    Admin::Server *admin = Admin::Server::instance();
    const QHostAddress typed(address());
    // The typed address is used if it differs from the current host, or if that host is not
    // connected. Switching starts a new search, and the test below then returns AdminNotConnected
    // unless the new server is already up and read.
    if (!typed.isNull() && (typed != admin->hostAddress() || !admin->isConnected())) {
        admin->setManualAddress(typed);
        d->waitTimer.start();
        d->setState(Searching);
    }
    // A server whose release is still being read is not known to be compatible.
    if (!admin->isConnected() || admin->isReadingServer())
        return AdminNotConnected;
    const Version client = Version::current();
    const Version server = admin->serverRelease();
    if (!compatible(client, server)) {
        setError(QTextDocumentFragment::fromHtml(tr("<qt>This Client build is not compatible with the Admin Server.  Admin Server is v%1, Client is "
                    "v%2.<br/><br/>Please contact your Administrator for an updated build.</qt>")
                     .arg(server.toString(), client.toString()))
                     .toPlainText());
        return Incompatible;
    }
    // A timeout left over from the search has no meaning once the server is known to be there.
    d->waitTimer.stop();
    // Called before the message below is set, because this state clears the message and may enable
    // OK.
    d->setState(Connected);
    // The login waits for the admin service with the dialog live: it says so, and
    // Cancel (reject) ends the wait instead of closing the dialog.
    setMessage(tr("Signing in..."));
    button(QDialogButtonBox::Ok)->setEnabled(false);
    // Events run inside this call, so the connection may drop and change the dialog's state before
    // it returns; the code below looks at the state again for that reason.
    const int result = admin->login(username(), password(), d->applicationKind, QString());
    if (result == Admin::Server::LoggedIn) {
        // This too waits with events running, and returns false if the wait was stopped. The
        // button is therefore enabled only after it.
        const bool located = admin->serviceLocations(Util::Credentials(username(), password()));
        button(QDialogButtonBox::Ok)->setEnabled(true);
        if (located)
            return Accepted;
        // Without the services' locations the program would reach for the wrong
        // hosts: the sign-in is undone and may be tried again.
        admin->logout();
        setError(tr("Sign-in cancelled."));
        // The same result as a login that was cancelled, so callers see one code for both.
        return Admin::Server::Refused;
    }
    button(QDialogButtonBox::Ok)->setEnabled(true);
    // A sign-in that took the connection with it (a server that did not answer)
    // shows the server as not available: that is what happened, and it stays.
    if (result == Admin::Server::RpcFailure && d->state == NotAvailable)
        return result;
    setError(admin->lastError().isEmpty() ? tr("Failed to login") : admin->lastError());
    return result;
}

void AdminServerLoginDialog::accept()
{
    // OK is off during the wait, but Return in a field, a double click or a
    // queued call still arrive here through the running events.
    if (Admin::Server::instance()->isSigningIn()) {
        qWarning() << "AdminServerLoginDialog::accept - a sign-in is already under way";
        return;
    }
    LoginDialog::accept();
}

void AdminServerLoginDialog::reject()
{
    Admin::Server *admin = Admin::Server::instance();
    if (admin->isSigningIn()) {
        // The first Cancel only ends the sign-in: checkLogin() gets its result and the dialog
        // stays open. Another Cancel then closes it.
        admin->cancelLogin();
        return;
    }
    // An update check still waiting is ended first, so that it does not go on after the dialog has
    // been dismissed.
    d->updateCall.cancel();
    LoginDialog::reject();
}

// Drops whatever tied the program to the previous group and searches in the new one.
void AdminServerLoginDialog::clusterChosen(const Cluster &cluster)
{
    qDebug() << "AdminServerLoginDialog::clusterChosen" << cluster;
    d->settingsCluster = Cluster();
    // Comes before the address lookups below, which are meant to find the services of the new
    // group.
    ServiceMonitor::instance()->setPreferredCluster(cluster, false);
    Admin::Server::instance()->setManualAddress(QHostAddress());
    Admin::Server::instance()->changeHostAddress(QHostAddress());
    const QHostAddress broker = ServiceMonitor::instance()->hostAddress(ServiceKind::AMQP);
    SystemMessageHandler::systemMessages()->setProvider(broker.isNull() ? QString() : broker.toString());
    setAddress(ServiceMonitor::instance()->hostAddress(ServiceKind::Admin).toString());
    d->waitTimer.start();
    d->setState(Searching);
    // The Searching state leaves the address field as it was, so one shown by an earlier failure
    // has to be hidden here.
    setAddressVisible(false);
}

#include "adminserverlogindialog.moc"

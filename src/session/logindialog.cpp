/*
 * Builds the login form and carries a login from the typed fields to the stored credentials.
 * accept() asks the virtual checkLogin(), keeps the result as the error code, and on Accepted lets
 * saveLogin() pass the name and password on before the dialog closes; otherwise it moves the focus
 * to the field that needs attention. The private class owns the widgets' wiring, and derived
 * dialogs steer the form through the outer class's setters. Passwords are kept in the keyring,
 * never in the settings. Its answers come later through callbacks, which allow for a user who has
 * typed on or a dialog that has gone.
 */
#include "session/logindialog.h"

#include "clients/json/kelmapi.h"
#include "data/userdata.h"
#include "session/passwordstore.h"
#include "util/buildinfo.h"
#include "util/settings.h"
#include "util/version.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QDesktopServices>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSpacerItem>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// The one key for reading, storing and clearing the remembered name; it is built at first use and
// not at program start.
const Settings::Key &usernameKey()
{
    static const Settings::Key key("username");
    return key;
}

const Settings::Key &passwordKey()
{
    static const Settings::Key key("password");
    return key;
}

QLabel *label(const char *name, const QString &text, QWidget *parent)
{
    auto *widget = new QLabel(text, parent);
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QLineEdit *field(const char *name, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setMinimumWidth(150);
    edit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return edit;
}

} // namespace

// A child object of the dialog, so Qt deletes it along with the dialog and the dialog's destructor
// has nothing to do. As a QObject declared in a source file it needs the moc include at the end.
class LoginDialog::LoginDialogPrivate : public QObject
{
    Q_OBJECT

public:
    // Runs while the dialog's own `d` is not yet assigned, so buildForm may use QDialog's methods
    // on `q` but none of LoginDialog's that go through `d`.
    explicit LoginDialogPrivate(LoginDialog *dialog) : QObject(dialog), q(dialog) { buildForm(); }

    void buildForm()
    {
        q->resize(255, 250);
        auto *vertical = new QVBoxLayout(q);
        vertical->setObjectName(QStringLiteral("verticalLayout"));
        // Sized by its contents, not by the user: nothing in it grows usefully.
        vertical->setSizeConstraint(QLayout::SetFixedSize);
        auto *grid = new QGridLayout;
        grid->setObjectName(QStringLiteral("gridLayout"));
        vertical->addLayout(grid);
        usernameLabel = label("usernameLabel_2", LoginDialog::tr("&Username:"), q);
        username = field("username", q);
        // The buddy is what makes the label's & shortcut work: it moves the focus to the field.
        usernameLabel->setBuddy(username);
        grid->addWidget(usernameLabel, 0, 0);
        grid->addWidget(username, 0, 1);
        passwordLabel = label("passwordLabel", LoginDialog::tr("Pass&word:"), q);
        password = field("password", q);
        password->setEchoMode(QLineEdit::Password);
        passwordLabel->setBuddy(password);
        grid->addWidget(passwordLabel, 1, 0);
        grid->addWidget(password, 1, 1);
        message = label("message", QString(), q);
        message->setWordWrap(true);
        // Texts from servers and users are shown as they are, never as markup.
        message->setTextFormat(Qt::PlainText);
        QSizePolicy messagePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        messagePolicy.setVerticalStretch(1);
        message->setSizePolicy(messagePolicy);
        grid->addWidget(message, 2, 0, 1, 2);
        grid->addItem(new QSpacerItem(0, 10, QSizePolicy::Minimum, QSizePolicy::Fixed), 3, 1);
        addressLabel = label("address_label", LoginDialog::tr("IP Address:"), q);
        address = field("address", q);
        grid->addWidget(addressLabel, 4, 0);
        grid->addWidget(address, 4, 1);
        clusterLabel = label("cluster_label", LoginDialog::tr("Server Group:"), q);
        cluster = new QComboBox(q);
        cluster->setObjectName(QStringLiteral("cluster"));
        cluster->setMinimumWidth(150);
        grid->addWidget(clusterLabel, 5, 0);
        grid->addWidget(cluster, 5, 1);
        // Owned by the grid, but kept as a member because sizeRowSpacer changes its size later.
        rowSpacer = new QSpacerItem(17, 6, QSizePolicy::Minimum, QSizePolicy::Fixed);
        grid->addItem(rowSpacer, 6, 1);
        download = label("download", QString(), q);
        vertical->addWidget(download);
        vertical->addItem(new QSpacerItem(17, 6, QSizePolicy::Minimum, QSizePolicy::Fixed));
        rememberMe = new QCheckBox(LoginDialog::tr("Remember Login"), q);
        rememberMe->setObjectName(QStringLiteral("remember_me"));
        vertical->addWidget(rememberMe);
        auto *bottom = new QHBoxLayout;
        bottom->setObjectName(QStringLiteral("hboxLayout"));
        buildId = label("buildID", QString(), q);
        buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, q);
        buttonBox->setObjectName(QStringLiteral("buttonBox"));
        bottom->addWidget(buildId);
        bottom->addWidget(buttonBox);
        vertical->addLayout(bottom);
        QWidget::setTabOrder(username, password);
        QWidget::setTabOrder(password, buttonBox);
        // accept and reject are virtual, so these connections reach the override of a derived
        // dialog.
        connect(buttonBox, &QDialogButtonBox::accepted, q, &LoginDialog::accept);
        connect(buttonBox, &QDialogButtonBox::rejected, q, &LoginDialog::reject);
        connect(rememberMe, &QCheckBox::toggled, this, &LoginDialogPrivate::onRememberToggled);
    }

    void sizeRowSpacer()
    {
        // Asks isHidden() and not isVisible(): until the dialog itself is shown, isVisible() is
        // false for its children, even for a row that was switched on.
        const bool rows = !address->isHidden() || !cluster->isHidden();
        // With the address or the group row shown the gap is 20 by 20; with both hidden it is 0 by
        // 0.
        rowSpacer->changeSize(rows ? 20 : 0, rows ? 20 : 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
        // changeSize() does not tell the layout, which would go on using the old size without
        // this.
        q->layout()->invalidate();
        fitContents();
    }

    // The dialog takes the size of what it shows: a message that wraps to more
    // lines, or a row that shows, makes it taller (a fixed height would cut the
    // message at top and bottom), and a shorter message or a hidden row gives
    // the room back, so that the address row follows the message that names it.
    void fitContents() { q->layout()->activate(); }

    void connectCluster()
    {
        // With the unique connection a repeated call still gives one clusterChosen() per change,
        // and one disconnect is enough to silence it.
        connect(cluster, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                &LoginDialogPrivate::onClusterCurrentIndexChanged, Qt::UniqueConnection);
    }

    void disconnectCluster()
    {
        disconnect(cluster, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                   &LoginDialogPrivate::onClusterCurrentIndexChanged);
    }

    // Compares the uuid, so groups that share a name are still told apart. If the group is not in
    // the list, the selection stays as it was.
    void selectCluster(const Cluster &wanted)
    {
        for (int i = 0; i < clusters.size(); ++i) {
            if (clusters.at(i).uuid == wanted.uuid) {
                cluster->setCurrentIndex(i);
                return;
            }
        }
    }

    LoginDialog *q;
    QLabel *usernameLabel = nullptr;
    QLineEdit *username = nullptr;
    QLabel *passwordLabel = nullptr;
    QLineEdit *password = nullptr;
    QLabel *message = nullptr;
    QLabel *addressLabel = nullptr;
    QLineEdit *address = nullptr;
    QLabel *clusterLabel = nullptr;
    QComboBox *cluster = nullptr;
    QSpacerItem *rowSpacer = nullptr;
    QLabel *download = nullptr;
    QCheckBox *rememberMe = nullptr;
    QLabel *buildId = nullptr;
    QDialogButtonBox *buttonBox = nullptr;
    // The result of the last accept(), or DownloadOpened when the dialog closed because a download
    // was opened; 0 before either.
    int errorCode = 0;
    // In the same order as the combo box's entries: the box's index is used directly as the index
    // here, so the two must change together.
    QList<Cluster> clusters;

    // Takes the keyring's answer to readRememberedPassword. Any answer clears the "Reading" hint,
    // but only a successful one may fill the field. An empty field is not enough for that: if the
    // user typed something and deleted it, the field counts as modified and stays empty.
    void onRememberedPassword(const QString &user, const PasswordAnswer &answer)
    {
        password->setPlaceholderText(QString());
        if (answer.outcome == PasswordAnswer::Failed) {
            qWarning() << "LoginDialog: the remembered password of" << user
                       << "could not be read from the keyring:" << answer.error;
            password->setPlaceholderText(LoginDialog::tr("The keyring could not be read"));
            return;
        }
        // What the user typed meanwhile, or a login for another name, wins.
        if (answer.outcome == PasswordAnswer::Done && q->username() == user && password->text().isEmpty()
            && !password->isModified())
            password->setText(answer.password);
    }

    // True from the start of a keyring probe until its answer.
    bool probing = false;

public slots:
    // The index is not used: currentCluster() reads the box again and gives an invalid group when
    // nothing can be chosen.
    void onClusterCurrentIndexChanged(int) { q->clusterChosen(q->currentCluster()); }

    void onLinkActivated(const QString &link)
    {
        qDebug() << "activated:" << link;
        // QUrl turns the scheme into lower case, so a link written with "HTTPS" passes the
        // comparison below.
        const QUrl url(link);
        // Only web addresses are opened; anything else a server sends is ignored.
        if (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")) {
            qWarning() << "LoginDialog::onLinkActivated: not a web address:" << url.scheme();
            return;
        }
        if (QDesktopServices::openUrl(url)) {
            // Set before reject(), so that whoever reads the error code after the dialog closes
            // can tell an opened download from a plain cancel. If the link cannot be opened, the
            // dialog stays.
            errorCode = DownloadOpened;
            q->reject();
        }
    }

    // The keyring may take long to say whether it is there (see Keyring): the box
    // stays live meanwhile, and the note comes when the answer does, while the
    // box is still checked. One question at a time: toggling again while the
    // keyring is silent does not pile up more.
    void onRememberToggled(bool on)
    {
        // toggled also comes from setChecked(), so initialise() with a known user name starts a
        // probe without any click.
        if (!on || !rememberMe->isEnabled() || probing)
            return;
        probing = true;
        Keyring::probe(this, [this](const PasswordAnswer &answer) {
            probing = false;
            if (answer.outcome != PasswordAnswer::Failed)
                return;
            qWarning() << "LoginDialog: no keyring service answers:" << answer.error;
            // Tested again because the box may have been unchecked or disabled while the keyring
            // was silent, and the note would then be about nothing.
            if (rememberMe->isChecked() && rememberMe->isEnabled())
                q->setMessage(LoginDialog::tr("No keyring service is available, so the login will not be remembered."));
        });
    }
};

LoginDialog::LoginDialog(QWidget *parent, Qt::WindowFlags flags) : QDialog(parent, flags), d(new LoginDialogPrivate(this))
{
    setWindowTitle(tr("Login"));
    QString build = QStringLiteral("%1 (%2) - %3 ")
                        .arg(Version::current().toString(), BuildInfo::buildId(),
                             QLocale::system().toString(BuildInfo::buildDateTime().date(), QLocale::ShortFormat));
    // The kind is added to the text unless it is "release", which may arrive with quotation marks
    // as part of the value.
    const QString kind = BuildInfo::buildKind();
    if (kind != QLatin1String("release") && kind != QLatin1String("\"release\""))
        build += QStringLiteral(" - ") + kind;
    d->buildId->setText(build);
    // Both rows start hidden. The calls also run sizeRowSpacer, which takes the spacer from its
    // first 17 by 6 down to nothing.
    setAddressVisible(false);
    setClusterChoiceVisible(false);
    d->download->hide();
    connect(d->download, &QLabel::linkActivated, d, &LoginDialogPrivate::onLinkActivated);
}

LoginDialog::~LoginDialog() = default;

QString LoginDialog::username() const { return d->username->text(); }
QString LoginDialog::password() const { return d->password->text(); }
QString LoginDialog::address() const { return d->address->text(); }
void LoginDialog::setUsername(const QString &name) { d->username->setText(name); }
void LoginDialog::setPassword(const QString &password) { d->password->setText(password); }
QString LoginDialog::message() const { return d->message->text(); }
int LoginDialog::errorCode() const { return d->errorCode; }

// The tooltip shows the address behind the chosen group even while the address row is hidden.
void LoginDialog::setAddress(const QString &address)
{
    d->address->setText(address);
    d->cluster->setToolTip(address);
}

// Null for anything but Ok and Cancel, the two buttons the box is made with.
QPushButton *LoginDialog::button(QDialogButtonBox::StandardButton which) const
{
    return d->buttonBox->button(which);
}

void LoginDialog::setError(const QString &text)
{
    qWarning() << "LoginDialog::setError:" << text;
    d->message->setText(text);
    d->message->setProperty("error", true);
    // Setting a style sheet makes Qt polish the label again, so that style rules depending on the
    // "error" property take effect; a changed property alone does not do this. The property
    // therefore has to be set first.
    d->message->setStyleSheet(QStringLiteral("foo"));
    d->fitContents();
}

void LoginDialog::setMessage(const QString &text)
{
    d->message->setText(text);
    // Takes back the mark of an earlier setError(), which would otherwise stay on the label.
    d->message->setProperty("error", false);
    d->message->setStyleSheet(QStringLiteral("foo"));
    d->fitContents();
}

void LoginDialog::setAddressVisible(bool visible)
{
    d->address->setVisible(visible);
    d->addressLabel->setVisible(visible);
    d->sizeRowSpacer();
}

// Enabling counts as much as showing: currentCluster() treats a disabled box as no choice at all,
// so a hidden box never yields a group.
void LoginDialog::setClusterChoiceVisible(bool visible)
{
    d->cluster->setEnabled(visible);
    d->cluster->setVisible(visible);
    d->clusterLabel->setVisible(visible);
    d->sizeRowSpacer();
}

void LoginDialog::setRememberLoginVisible(bool visible)
{
    // saveLogin() heeds the tick only while the box is enabled, so hiding the box also turns
    // remembering off.
    d->rememberMe->setEnabled(visible);
    d->rememberMe->setVisible(visible);
}

// The name stays in view but is locked, while the password row goes. The "Remember Login" box is
// switched here as well as in setRememberLoginVisible, so the later of the two calls decides.
void LoginDialog::setSingleSignOnMode(bool on)
{
    d->username->setEnabled(!on);
    d->password->setVisible(!on);
    d->passwordLabel->setVisible(!on);
    d->rememberMe->setVisible(!on);
    d->rememberMe->setEnabled(!on);
}

// Replaces the list and keeps the chosen group if it is still there. With B chosen in A, B, C and
// a new list C, B, filling the box selects C at index 0 and selectCluster then moves to B at index
// 1. If B is gone, the first entry stays selected. None of this calls clusterChosen().
void LoginDialog::setClusters(const QList<Cluster> &clusters)
{
    // clear() and addItem() change the current index, which would call clusterChosen() in the
    // middle of the refill.
    d->disconnectCluster();
    // Must be read before the list is replaced, since it looks the box's index up in the old one.
    const Cluster remembered = currentCluster();
    d->clusters = clusters;
    d->cluster->clear();
    for (const Cluster &cluster : clusters)
        d->cluster->addItem(cluster.name);
    d->connectCluster();
    // One group or none is no choice: the box is disabled, and currentCluster() is invalid even
    // though the single entry is in it.
    if (clusters.size() < 2) {
        setClusterChoiceVisible(false);
        return;
    }
    setClusterChoiceVisible(true);
    if (remembered.isValid()) {
        d->disconnectCluster();
        d->selectCluster(remembered);
        d->connectCluster();
    }
}

// A selection made by code does not call clusterChosen(); a caller that needs what follows from a
// choice has to do it itself.
void LoginDialog::setCurrentCluster(const Cluster &cluster)
{
    d->disconnectCluster();
    d->selectCluster(cluster);
    d->connectCluster();
}

Cluster LoginDialog::currentCluster() const
{
    // The index is -1 while the box has no entries.
    const int index = d->cluster->currentIndex();
    if (!d->cluster->isEnabled() || index < 0 || index >= d->clusters.size())
        return Cluster();
    return d->clusters.at(index);
}

// Hides the line only if both texts are empty. Text and link are filled in by one arg() call, in a
// single pass, so a "%2" inside the server's text is not taken for the place of the link.
void LoginDialog::setDownloadLink(const QString &text, const QString &url)
{
    if (text.isEmpty() && url.isEmpty()) {
        d->download->hide();
        return;
    }
    // The server's texts go in escaped, so they cannot add markup or links.
    d->download->setText(QStringLiteral("%1 Click <a href=\"%2\" style=\"color: #ff6a00\">here</a> to download.")
                             .arg(text.toHtmlEscaped(), url.toHtmlEscaped()));
    d->download->setTextFormat(Qt::RichText);
    d->download->setToolTip(url.toHtmlEscaped());
    // A click then arrives as linkActivated and goes through onLinkActivated, which checks the
    // scheme, instead of being opened by the label itself.
    d->download->setOpenExternalLinks(false);
    d->download->show();
}

void LoginDialog::initialise()
{
    const Kelm::UserData user = Kelm::UserData::current();
    setUsername(user.username());
    setPassword(user.password());
    // A known user name is taken as a sign that the login is to be remembered.
    d->rememberMe->setChecked(!user.username().isEmpty());
}

// Only looks whether both fields are filled; a derived dialog does the actual sign-in in its
// override. The name comes first, so with both fields empty the user is sent to the name.
int LoginDialog::checkLogin()
{
    if (username().isEmpty()) {
        setError(tr("Please enter a username"));
        return NoUsername;
    }
    if (password().isEmpty()) {
        setError(tr("Please enter a password"));
        return NoPassword;
    }
    return Accepted;
}

// Returns at once; the field is filled later, and only if the name in the form is then still
// `user`.
void LoginDialog::readRememberedPassword(const QString &user)
{
    if (user.isEmpty())
        return;
    d->password->setPlaceholderText(tr("Reading the keyring..."));
    Keyring::read(user, d, [this, user](const PasswordAnswer &answer) { d->onRememberedPassword(user, answer); });
}

// The login lasts for this run only, and the password remembered for the name
// stored until now leaves the keyring.
static void keepForThisRunOnly(const QString &user)
{
    Settings *settings = Settings::instance();
    // Read before the name is cleared below, as it tells which keyring entry to remove. That may
    // be the entry of the same user: signing in again with the box unchecked forgets the password.
    const QString previous = settings->value(usernameKey(), QString(), Settings::LocalStore).toString();
    // The callback has no owner and captures only the name, so the removal is followed up even
    // when the dialog has closed.
    if (!previous.isEmpty())
        Keyring::remove(previous, nullptr, [previous](const PasswordAnswer &answer) {
            if (answer.outcome == PasswordAnswer::Failed)
                qWarning() << "LoginDialog::saveLogin: the keyring still holds a password for" << previous << ":"
                           << answer.error;
        });
    // Emptied in the lasting store and set in the session store, so the name is known during this
    // run but not at the next start.
    settings->setValue(usernameKey(), QString(), Settings::LocalStore);
    settings->setValue(usernameKey(), user, Settings::SessionStore);
}

// Called by accept() once the check has passed. The login counts for the running program at once;
// whether it is remembered may be settled only after this method has returned.
void LoginDialog::saveLogin()
{
    Kelm::UserData::setCurrentLogin(username(), password());
    KelmAPI::setCredentials(username(), password());
    Settings *settings = Settings::instance();
    settings->beginTransaction();
    // The password never goes to the settings file; the key is kept empty so that
    // what an older build wrote there is gone.
    settings->setValue(passwordKey(), QString(), Settings::LocalStore);
    // The tick alone is not enough: initialise() may have set it before single sign-on mode hid
    // and disabled the box.
    if (d->rememberMe->isEnabled() && d->rememberMe->isChecked()) {
        // The keyring's answer may come after the dialog has gone (it may wait
        // for the user to unlock the keyring), so what follows it runs on the
        // keyring thread with the settings alone: the name is stored for the
        // next start once the keyring holds the password.
        const QString user = username();
        Keyring::write(user, password(), nullptr, [user](const PasswordAnswer &answer) {
            if (answer.outcome == PasswordAnswer::Done) {
                Settings::instance()->setValue(usernameKey(), user, Settings::LocalStore);
                return;
            }
            qWarning() << "LoginDialog::saveLogin: the login is not remembered, the keyring refused it:"
                       << answer.error;
            // The same end as for an unchecked box, so a refusal by the keyring leaves no name
            // behind for which there is no password.
            keepForThisRunOnly(user);
        });
    } else {
        keepForThisRunOnly(username());
    }
    settings->endTransaction();
}

bool LoginDialog::isLoginOk() const
{
    return d->errorCode == Accepted;
}

// Called when the user picks another server group; the plain dialog has nothing to do then.
void LoginDialog::clusterChosen(const Cluster &) {}

void LoginDialog::accept()
{
    // Stored before the dialog closes, because callers read errorCode() and isLoginOk()
    // afterwards.
    d->errorCode = checkLogin();
    if (isLoginOk()) {
        saveLogin();
        QDialog::accept();
    }
    switch (d->errorCode) {
    case NoUsername:
        d->username->setFocus();
        d->username->selectAll();
        break;
    case NoPassword:
        d->password->setFocus();
        d->password->selectAll();
        break;
    // The check in this class does not return this code; it comes from an override. The address
    // row is shown so that the user can type or correct the server's address.
    case AdminNotConnected:
        setAddressVisible(true);
        d->address->setFocus();
        d->address->selectAll();
        break;
    // Reached after a successful login, and for other failures, where the dialog stays open and
    // the focus does not move.
    default:
        break;
    }
}

#include "logindialog.moc"

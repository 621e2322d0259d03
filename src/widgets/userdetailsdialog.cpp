/*
 * Edits a user's record in a form and sends the changes to the server off the GUI thread. setUser
 * fills the fields and fetches the stored picture; accept builds a changed copy, hands it to a
 * background job and returns with the dialog still open. When the job finishes, a handler on the
 * dialog either stores the copy and closes, or shows why it failed and leaves the fields for
 * another try. The sending flag holds off a second accept and a reject in between, and the stopped
 * flag changes which message a failure gets.
 */
#include "widgets/userdetailsdialog.h"

#include "util/backgroundwork.h"
#include "util/imageutils.h"
#include "util/writefate.h"
#include "widgets/imagelabel.h"
#include "widgets/metadataservice.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QFutureWatcher>
#include <memory>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtConcurrent>
#include <QtDebug>

// Holds the widgets, the record and the state of the save. It is a child of the dialog and is
// deleted with it, so the dialog's destructor has nothing to do.
class UserDetailsDialog::UserDetailsDialogPrivate : public QObject
{
public:
    explicit UserDetailsDialogPrivate(UserDetailsDialog *q) : QObject(q), q(q) {}

    // The object names matter: UserDetailsDialog::field finds an edit by the name given here, such
    // as "lineEdit_email".
    QLineEdit *addRow(QFormLayout *form, const QString &labelName, const QString &text, const QString &editName)
    {
        auto label = new QLabel(text, q);
        label->setObjectName(labelName);
        auto edit = new QLineEdit(q);
        edit->setObjectName(editName);
        form->addRow(label, edit);
        return edit;
    }

    void setupUi()
    {
        q->setObjectName(QStringLiteral("UserDetailsDialog"));
        q->resize(290, 300);
        auto layout = new QVBoxLayout(q);
        auto pictureRow = new QHBoxLayout;
        pictureRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
        picture = new ImageLabel(q);
        picture->setObjectName(QStringLiteral("label_thumbnail"));
        picture->setMinimumSize(120, 120);
        picture->setAlignment(Qt::AlignCenter);
        picture->setWordWrap(true);
        picture->setText(UserDetailsDialog::tr("(drop image here or click to set)"));
        pictureRow->addWidget(picture);
        pictureRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
        layout->addLayout(pictureRow);
        auto form = new QFormLayout;
        form->setObjectName(QStringLiteral("formLayout"));
        userName = addRow(form, QStringLiteral("label_userName"), UserDetailsDialog::tr("User name:"),
                          QStringLiteral("lineEdit_userName"));
        password = addRow(form, QStringLiteral("label_password"), UserDetailsDialog::tr("Password:"),
                          QStringLiteral("lineEdit_password"));
        confirm = addRow(form, QStringLiteral("label_confirm"), UserDetailsDialog::tr("Confirm:"),
                         QStringLiteral("lineEdit_confirm_password"));
        displayName = addRow(form, QStringLiteral("label_display_name"), UserDetailsDialog::tr("Display name:"),
                             QStringLiteral("lineEdit_displayName"));
        email = addRow(form, QStringLiteral("label_email"), UserDetailsDialog::tr("Email:"),
                       QStringLiteral("lineEdit_email"));
        status = addRow(form, QStringLiteral("label_status"), UserDetailsDialog::tr("Status:"),
                        QStringLiteral("lineEdit_status"));
        password->setEchoMode(QLineEdit::Password);
        confirm->setEchoMode(QLineEdit::Password);
        layout->addLayout(form);
        layout->addItem(new QSpacerItem(20, 4, QSizePolicy::Minimum, QSizePolicy::Expanding));
        saving = new QLabel(UserDetailsDialog::tr("Saving on the server..."), q);
        saving->setObjectName(QStringLiteral("label_saving"));
        saving->hide();
        stopWaiting = new QPushButton(UserDetailsDialog::tr("Stop waiting"), q);
        stopWaiting->setObjectName(QStringLiteral("stop_waiting"));
        // In a dialog a push button is an auto-default one, which Enter could press; this keeps
        // Enter from ending a wait.
        stopWaiting->setAutoDefault(false);
        stopWaiting->hide();
        auto savingRow = new QHBoxLayout;
        savingRow->addWidget(saving, 1);
        savingRow->addWidget(stopWaiting);
        layout->addLayout(savingRow);
        // Only asks the job to stop. The dialog is released by the finished handler in accept(),
        // which reads the stopped flag to choose its message; the button is disabled so that one
        // wait is stopped once.
        connect(stopWaiting, &QPushButton::clicked, this, [this] {
            stopped = true;
            stopWaiting->setEnabled(false);
            save.requestStop();
        });
        buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, q);
        buttons->setObjectName(QStringLiteral("buttonBox"));
        // These lead to the overridden accept() and reject(), so OK starts a save rather than
        // closing the dialog at once.
        connect(buttons, &QDialogButtonBox::accepted, q, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, q, &QDialog::reject);
        layout->addWidget(buttons);
    }

    UserDetailsDialog *q;
    ImageLabel *picture = nullptr;
    QLineEdit *userName = nullptr;
    QLineEdit *password = nullptr;
    QLineEdit *confirm = nullptr;
    QLineEdit *displayName = nullptr;
    QLineEdit *email = nullptr;
    QLineEdit *status = nullptr;
    QDialogButtonBox *buttons = nullptr;
    QLabel *saving = nullptr;
    //! A silent server holds a send for its time-outs and retries (minutes with
    //! a picture); this ends the wait without leaving.
    QPushButton *stopWaiting = nullptr;
    Util::BackgroundWork save;
    // The record as last set or as last taken by the server; typed values do not reach it before a
    // save succeeds.
    Kelm::UserData user;
    // True from the start of a save until its finished handler runs; accept() and reject() return
    // at once while it is set.
    bool sending = false;
    // Set by "Stop waiting" and cleared at the start of each save, so an earlier stop does not
    // colour a later failure.
    bool stopped = false;

    //! While the changes are on their way the dialog stays: what it would give
    //! back on leaving is only known once the server has answered.
    void setSending(bool on)
    {
        // The flag and the buttons change together: OK and Cancel are off exactly while the saving
        // label and "Stop waiting" are shown.
        sending = on;
        buttons->button(QDialogButtonBox::Ok)->setEnabled(!on);
        buttons->button(QDialogButtonBox::Cancel)->setEnabled(!on);
        saving->setVisible(on);
        stopWaiting->setVisible(on);
        stopWaiting->setEnabled(on);
    }
};

UserDetailsDialog::UserDetailsDialog(QWidget *parent)
    : QDialog(parent)
    , d(new UserDetailsDialogPrivate(this))
{
    d->setupUi();
    setWindowTitle(tr("User Details"));
}

UserDetailsDialog::~UserDetailsDialog() = default;

void UserDetailsDialog::setUser(const Kelm::UserData &user)
{
    d->user = user;
    d->userName->setText(user.username());
    d->displayName->setText(user.fullname());
    d->email->setText(user.email());
    d->status->setText(user.status());
    // The dialog changes no password: the fields stay empty rather than showing a
    // made-up one, and like the user name they cannot be edited.
    d->password->clear();
    d->confirm->clear();
    d->userName->setEnabled(false);
    d->password->setEnabled(false);
    d->confirm->setEnabled(false);
    const QString name = user.thumbnail();
    // No stored picture to fetch; the label keeps its hint text.
    if (name.isEmpty())
        return;
    auto watcher = new QFutureWatcher<QImage>(this);
    // The name is captured by value and compared with the current record on arrival, so a late
    // picture for a user set earlier is ignored.
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, name] {
        const QImage image = watcher->result();
        watcher->deleteLater();
        // A picture the user picked meanwhile wins over the stored one.
        if (!image.isNull() && d->picture->changedPixmap().isNull() && d->user.thumbnail() == name)
            d->picture->setPixmap(QPixmap::fromImage(image));
    });
    // Runs on a pool thread, so it touches no widget and holds its own copy of the name.
    watcher->setFuture(QtConcurrent::run([name] {
        Kelm::MetadataService *service = Kelm::MetadataService::instance();
        return service ? service->thumbnail(name) : QImage();
    }));
}

// After an accepted dialog with changes this is the record as the update left it; otherwise it is
// the one given to setUser.
Kelm::UserData UserDetailsDialog::user() const
{
    return d->user;
}

ImageLabel *UserDetailsDialog::pictureLabel() const
{
    return d->picture;
}

// Null when no line edit has that name.
QLineEdit *UserDetailsDialog::field(const QString &objectName) const
{
    return findChild<QLineEdit *>(objectName);
}

// Ends in one of three ways: with nothing modified it closes at once, without a service it reports
// false and stays open, and otherwise it starts the save and returns while the finished handler
// decides. updateFinished is emitted in the last two cases, but not in the first.
void UserDetailsDialog::accept()
{
    // OK is disabled while sending, but accept() can also be called directly; a second call must
    // not start another save over the first.
    if (d->sending)
        return;
    // Works on a copy, so a failed save leaves d->user as it was and the next try starts from it
    // again.
    Kelm::UserData edited = d->user;
    const QPixmap changed = d->picture->changedPixmap();
    // Null unless the user picked a new picture, so a fetched one is not sent back.
    if (!changed.isNull())
        edited.setThumbnailImage(Util::scaledImage(changed.toImage()));
    edited.setUsername(d->userName->text().trimmed());
    edited.setFullname(d->displayName->text().trimmed());
    edited.setEmail(d->email->text().trimmed());
    edited.setStatus(d->status->text().trimmed());
    // Decided after the setters have run, since they are what can make the record differ.
    if (!edited.isModified()) {
        QDialog::accept();
        return;
    }
    Kelm::MetadataService *service = Kelm::MetadataService::instance();
    if (!service) {
        qWarning() << "UserDetailsDialog::accept - no metadata service";
        emit updateFinished(false);
        return;
    }
    // The update runs off the GUI thread; the dialog stays open and waits for it.
    d->stopped = false;
    // Set before the job starts, so its finished handler cannot run ahead of it and leave the
    // dialog locked.
    d->setSending(true);
    // What the job hands back to the GUI thread.
    struct Outcome
    {
        bool ok = false;
        Kelm::UserData user;
        //! Empty when the server took it; else what the user reads.
        QString failure;
    };
    // Shared by the job and the handler, so it outlives this call. The job writes it and the
    // handler reads it after finished, so the two do not use it at the same time.
    auto outcome = std::make_shared<Outcome>();
    // The save object is reused for each try. Without this, a second try would also run the first
    // one's handler, with the first one's outcome.
    QObject::disconnect(&d->save, &Util::BackgroundWork::finished, this, nullptr);
    connect(&d->save, &Util::BackgroundWork::finished, this, [this, outcome] {
        const Outcome result = *outcome;
        d->setSending(false);
        // Checked before the stopped flag: if the server took the changes although a stop was
        // asked for, the dialog closes as a success.
        if (result.ok) {
            d->user = result.user;
            // The base version closes the dialog; calling the override here would start the whole
            // check again.
            QDialog::accept();
        } else {
            // Stopped before an answer: the server may have taken the request.
            const QString failure = d->stopped
                ? tr("Stopped waiting for the server: it may or may not have taken the changes. Press OK to "
                     "send them again, or Cancel to leave.")
                : result.failure;
            qWarning() << "UserDetailsDialog::accept - the server did not take the changes:" << failure;
            // Not modal: the dialog keeps the typed values for another try.
            auto *box = new QMessageBox(QMessageBox::Warning, tr("Not saved"), failure, QMessageBox::Ok, this);
            box->setObjectName(QStringLiteral("user_not_saved"));
            // open() returns at once, so the box must delete itself when it is closed.
            box->setAttribute(Qt::WA_DeleteOnClose);
            box->open();
        }
        emit updateFinished(result.ok);
    });
    // The job has its own copy of the record, and mutable lets updateUser change it. That copy,
    // not the one built above, is what becomes d->user on success.
    d->save.start([service, edited, outcome]() mutable {
        outcome->ok = service->updateUser(edited);
        outcome->user = edited;
        if (!outcome->ok) {
            // The questions about the last write are asked here, right after updateUser and in the
            // same job, rather than later in the handler.
            const Util::WriteFate fate = Util::lastWriteFate(false);
            // A lost sign-in is tested first, so its message wins over the refused and no-answer
            // ones whatever the fate says.
            if (Util::lastWriteNeedsSignIn())
                outcome->failure = tr("The server no longer holds your sign-in: the changes are not saved. Press "
                                      "OK to try again once you are signed in again.");
            else if (fate == Util::WriteFate::Refused)
                outcome->failure = tr("The server refused the changes: %1.").arg(Util::lastRefusalReason());
            else
                outcome->failure = tr("The server did not answer: the changes are not saved. Press OK to try "
                                      "again.");
        }
    });
}

void UserDetailsDialog::reject()
{
    // Cancel, Escape and the window's close button all come here: changes on
    // their way are not withdrawn by leaving, so the dialog waits for the answer.
    if (d->sending)
        return;
    QDialog::reject();
}

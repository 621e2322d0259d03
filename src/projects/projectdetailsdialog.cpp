/*
 * Shows a project's name, picture, owner, access lists and description, and creates or updates the
 * project when OK is pressed. setProject() fills the fields from a record and starts reading the
 * project names and users in the background; until they arrive, a new name can't pass the check
 * and the owner and user lists can't be edited. accept() goes through apply(), which writes the
 * fields into the record and sends it on a worker; onSaved() then closes the dialog or shows the
 * failure and opens the fields again. The worker functions write only to a shared answer object,
 * which the dialog reads once they have finished.
 */
#include "projects/projectdetailsdialog.h"
#include "projects/projectdetailsdialog_p.h"

#include "clients/json/kelmapi.h"
#include "clients/json/metadatajsonclient.h"
#include "data/userdata.h"
#include "session/adminserver.h"
#include "util/imageutils.h"
#include "util/jsonclient.h"
#include "util/picturefetch.h"
#include "widgets/imagelabel.h"
#include "widgets/usersmodel.h"
#include "widgets/warningicon.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDebug>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSortFilterProxyModel>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// Shows the model through a sorting proxy, so the model may hold the users in whatever order they
// came. The proxy belongs to owner and the view to parent.
QListView *userList(UsersModel *model, QObject *owner, QWidget *parent)
{
    auto *proxy = new QSortFilterProxyModel(owner);
    proxy->setSourceModel(model);
    // The users arrive after the view is built; dynamic sorting puts them in order then, without
    // another sort() call.
    proxy->setDynamicSortFilter(true);
    proxy->setSortLocaleAware(true);
    proxy->sort(0, Qt::AscendingOrder);
    auto *view = new QListView(parent);
    view->setModel(proxy);
    view->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::MinimumExpanding);
    return view;
}

// Why the calling thread's last request failed, in words for the dialog: never
// a reply's raw body.
QString saveFailure()
{
    // The error state belongs to the thread that made the request, so this has to run on the
    // worker right after the call, as apply() does it. An HTTP status is looked at first, since it
    // means that the server did answer.
    const int status = Util::JSONClient::lastStatusCode();
    if (status == 401 || status == 403)
        return ProjectDetailsDialog::tr("the metadata service refused the change (HTTP %1: not allowed).").arg(status);
    if (status == 409)
        return ProjectDetailsDialog::tr("the metadata service refused the change (HTTP 409: it conflicts with "
                                        "another project).");
    if (status == 503)
        return ProjectDetailsDialog::tr("the metadata service is unavailable (HTTP 503).");
    // Any other status is given as a number, so 500 reads "HTTP status 500".
    if (status > 0)
        return ProjectDetailsDialog::tr("the metadata service answered with HTTP status %1.").arg(status);
    // A connection that failed is flagged for a replay as a time-out is: only a
    // request that ran out of time had no answer in time.
    const QString network = Util::JSONClient::lastNetworkError().simplified();
    if (!network.isEmpty() && !network.startsWith(QLatin1String("request timed out")))
        return ProjectDetailsDialog::tr("the metadata service could not be reached (%1).").arg(network);
    if (Util::JSONClient::lastTimedOut())
        return ProjectDetailsDialog::tr("the metadata service did not answer in time.");
    return ProjectDetailsDialog::tr("the metadata service could not be reached.");
}

} // namespace

ProjectDetailsDialog::ProjectDetailsDialogPrivate::ProjectDetailsDialogPrivate(ProjectDetailsDialog *dialog)
    : QObject(dialog), q(dialog)
{
    q->setWindowTitle(ProjectDetailsDialog::tr("Project Details"));
    q->resize(379, 739);
    auto *layout = new QVBoxLayout(q);
    layout->addWidget(new QLabel(ProjectDetailsDialog::tr("Name:"), q));
    name = new QLineEdit(q);
    name->setObjectName(QStringLiteral("lineEdit_name"));
    layout->addWidget(name);
    layout->addWidget(new QLabel(ProjectDetailsDialog::tr("Image:"), q));
    thumbnail = new ImageLabel(q);
    thumbnail->setObjectName(QStringLiteral("label_thumbnail"));
    thumbnail->setText(ProjectDetailsDialog::tr("              (drop image here or click to set)"));
    thumbnail->setMinimumSize(300, 120);
    layout->addWidget(thumbnail);

    auto *ownerRow = new QHBoxLayout;
    ownerRow->addSpacing(30);
    ownerRow->addWidget(new QLabel(ProjectDetailsDialog::tr("Owner:"), q));
    owner = new QComboBox(q);
    owner->setObjectName(QStringLiteral("comboBox_owner"));
    owner->setMinimumWidth(100);
    owner->setMaximumWidth(160);
    ownerRow->addWidget(owner);
    ownerRow->addStretch();
    layout->addLayout(ownerRow);

    viewers = new UsersModel(this);
    editors = new UsersModel(this);
    // Builds one access column and sets the dialog's widget pointers through the reference
    // parameters. It is called once for viewing and once for modifying, and the prefix keeps the
    // object names of the two apart.
    auto column = [this](const QString &title, QRadioButton *&anyone, QRadioButton *&selected, QButtonGroup *&group,
                         QListView *&list, QPushButton *&button, UsersModel *model, const QString &prefix) {
        auto *box = new QVBoxLayout;
        box->addWidget(new QLabel(title, q));
        anyone = new QRadioButton(ProjectDetailsDialog::tr("Anyone"), q);
        anyone->setObjectName(QStringLiteral("radioButton_%1_anyone").arg(prefix));
        selected = new QRadioButton(ProjectDetailsDialog::tr("Selected Users"), q);
        selected->setObjectName(QStringLiteral("radioButton_%1_selected").arg(prefix));
        // Both pairs of radio buttons share one parent, where Qt would let just one of the four be
        // checked. A group for each column keeps the two choices independent.
        group = new QButtonGroup(q);
        group->addButton(anyone);
        group->addButton(selected);
        box->addWidget(anyone);
        box->addWidget(selected);
        list = userList(model, this, q);
        list->setObjectName(QStringLiteral("listView_%1_users").arg(prefix));
        // In the list's place while the users are on their way, or could not be had.
        auto *state = new QLabel(q);
        state->setObjectName(QStringLiteral("label_%1_users_state").arg(prefix));
        state->setAlignment(Qt::AlignCenter);
        state->setWordWrap(true);
        state->setFrameShape(QFrame::StyledPanel);
        auto *stack = new QStackedWidget(q);
        stack->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::MinimumExpanding);
        // The order counts: showUsersState() takes page 0 for the list and page 1 for the label.
        stack->addWidget(list);
        stack->addWidget(state);
        // Kept so that showUsersState() can switch both columns together.
        usersStates.append(state);
        box->addWidget(stack);
        auto *row = new QHBoxLayout;
        button = new QPushButton(QStringLiteral("Edit"), q);
        button->setObjectName(QStringLiteral("button_%1_users").arg(prefix));
        row->addWidget(button);
        row->addStretch();
        box->addLayout(row);
        return box;
    };
    auto *access = new QHBoxLayout;
    access->addLayout(column(ProjectDetailsDialog::tr("Can be viewed by:"), viewAnyone, viewSelected, viewGroup,
                             viewUsers, viewButton, viewers, QStringLiteral("view")));
    access->addLayout(column(ProjectDetailsDialog::tr("Can be modified by:"), editAnyone, editSelected, editGroup,
                             editUsers, editButton, editors, QStringLiteral("edit")));
    layout->addLayout(access);
    auto *form = new QFormLayout;
    description = new QPlainTextEdit(q);
    description->setObjectName(QStringLiteral("plainTextEdit"));
    form->addRow(ProjectDetailsDialog::tr("Description:"), description);
    layout->addLayout(form);
    saveState = new QLabel(q);
    saveState->setObjectName(QStringLiteral("label_save_state"));
    saveState->setWordWrap(true);
    // Lets the user select and copy the text of a failure.
    saveState->setTextInteractionFlags(Qt::TextSelectableByMouse);
    saveState->hide();
    stopWaiting = new QPushButton(ProjectDetailsDialog::tr("Stop waiting"), q);
    stopWaiting->setObjectName(QStringLiteral("stop_waiting"));
    // Keeps Enter in one of the fields from pressing this button in place of OK.
    stopWaiting->setAutoDefault(false);
    stopWaiting->hide();
    auto *saveRow = new QHBoxLayout;
    saveRow->addWidget(saveState, 1);
    saveRow->addWidget(stopWaiting, 0, Qt::AlignTop);
    layout->addLayout(saveRow);
    // Only asks the request to stop. The dialog stays in its saving state until onSaved() runs,
    // where the flag tells a stop by the user from a failure of the server.
    connect(stopWaiting, &QPushButton::clicked, this, [this] {
        stopped = true;
        stopWaiting->setEnabled(false);
        save.requestStop();
    });
    buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, q);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    layout->addWidget(buttons);
    // accept() and reject() are virtual, so both buttons reach this dialog's own versions, which
    // save first or refuse to close.
    connect(buttons, &QDialogButtonBox::accepted, q, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, q, &QDialog::reject);

    warning = new WarningIcon(name);
    warning->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The name is judged once typing pauses for 500 ms: keys at 0, 300 and 600 ms lead to a single
    // check at 1100 ms.
    nameTimer.setSingleShot(true);
    nameTimer.setInterval(500);
    connect(name, &QLineEdit::textEdited, this, &ProjectDetailsDialogPrivate::onProjectNameEdited);
    connect(&nameTimer, &QTimer::timeout, this, &ProjectDetailsDialogPrivate::onCheckProjectName);
    connect(viewGroup, QOverload<QAbstractButton *>::of(&QButtonGroup::buttonClicked), this,
            &ProjectDetailsDialogPrivate::onViewGroupClicked);
    connect(editGroup, QOverload<QAbstractButton *>::of(&QButtonGroup::buttonClicked), this,
            &ProjectDetailsDialogPrivate::onEditGroupClicked);
    connect(viewButton, &QPushButton::clicked, this, &ProjectDetailsDialogPrivate::onEditUsersViewClicked);
    connect(editButton, &QPushButton::clicked, this, &ProjectDetailsDialogPrivate::onEditUsersEditClicked);
    connect(&usersFetch, &Util::BackgroundWork::finished, this, &ProjectDetailsDialogPrivate::onUsersFetched);
    connect(&save, &Util::BackgroundWork::finished, this, &ProjectDetailsDialogPrivate::onSaved);
}

// A new project, or one without an owner, can be edited by whoever opens it. Otherwise only the
// owner and administrators may change it.
bool ProjectDetailsDialog::ProjectDetailsDialogPrivate::isReadOnly() const
{
    const QString ownerName = project.ownerName();
    const Admin::Server *admin = Admin::Server::instance();
    const bool administrator = admin && admin->isAdministrator();
    return project.isValid() && !ownerName.isEmpty() && !administrator
        && ownerName != Kelm::UserData::current().username();
}

// The tests run from cheap to dependent: empty and reserved names are refused at once, the
// project's own name passes, and only then are the other names needed.
bool ProjectDetailsDialog::ProjectDetailsDialogPrivate::checkProjectName(QString *message) const
{
    const QString text = name->text().trimmed();
    message->clear();
    if (text.isEmpty()) {
        *message = ProjectDetailsDialog::tr("Project name can not be empty");
        return false;
    }
    if (text == ProjectDetailsDialog::tr("All")) {
        *message = ProjectDetailsDialog::tr("Invalid Project name");
        return false;
    }
    // Tested before namesLoaded, so an existing project whose name stays the same can be saved
    // while the names are still being read.
    if (project.isValid() && text == project.name())
        return true;
    // Not yet known counts as not allowed; onUsersFetched() runs the check again when the names
    // are there.
    if (!namesLoaded) {
        *message = ProjectDetailsDialog::tr("Checking the name...");
        return false;
    }
    // Case makes no difference: "news" is refused when "News" exists.
    for (const QString &existing : projectNames) {
        if (existing.compare(text, Qt::CaseInsensitive) == 0) {
            *message = ProjectDetailsDialog::tr("There is already a project called '%1'").arg(text);
            return false;
        }
    }
    return true;
}

void ProjectDetailsDialog::ProjectDetailsDialogPrivate::updateOk()
{
    QString message;
    // A reader's name field is not checked, so OK stays available and just closes the dialog. The
    // message is then empty, which also replaces an earlier warning.
    const bool valid = isReadOnly() || checkProjectName(&message);
    warning->setMessage(message);
    buttons->button(QDialogButtonBox::Ok)->setEnabled(valid && !saving);
    updateButtons();
}

void ProjectDetailsDialog::ProjectDetailsDialogPrivate::updateButtons()
{
    // During a save the dialog can't be left; "Stop waiting" is the way out and is shown only
    // then. It turns grey after one press, as the stop has already been asked for.
    buttons->button(QDialogButtonBox::Cancel)->setEnabled(!saving);
    stopWaiting->setVisible(saving);
    stopWaiting->setEnabled(saving && !stopped);
}

// Run after each change of saving, since a running save locks the fields just as missing rights
// do.
void ProjectDetailsDialog::ProjectDetailsDialogPrivate::updateEditable()
{
    const bool readOnly = isReadOnly() || saving;
    name->setReadOnly(readOnly);
    description->setReadOnly(readOnly);
    // These widgets have no read-only mode in use here, so they are disabled; the two text fields
    // stay readable and their text can still be selected.
    for (QWidget *widget : std::initializer_list<QWidget *>{ thumbnail, viewAnyone, viewSelected, editAnyone,
                                                             editSelected })
        widget->setEnabled(!readOnly);
    // Handled apart because the user buttons and the owner choice also depend on the loaded users
    // and the chosen radio button.
    updateListButtons();
}

// An empty text hides the line, which is how onSaved() clears it after a success.
void ProjectDetailsDialog::ProjectDetailsDialogPrivate::showSaveState(const QString &text, bool failed)
{
    saveState->setText(text);
    saveState->setStyleSheet(failed ? QStringLiteral("color: #b00000;") : QString());
    saveState->setVisible(!text.isEmpty());
}

void ProjectDetailsDialog::ProjectDetailsDialogPrivate::onProjectNameEdited(const QString &)
{
    if (populating)
        return;
    // OK waits for the check: a name is not taken before it has been judged.
    buttons->button(QDialogButtonBox::Ok)->setEnabled(false);
    // Starting a running timer begins its interval anew, so each key puts the check off.
    nameTimer.start();
}

void ProjectDetailsDialog::ProjectDetailsDialogPrivate::onCheckProjectName()
{
    if (!populating)
        updateOk();
}

// Brings one access list in line with its radio buttons. With "Anyone" the checks are cleared and
// the list is fixed; with "Selected Users" and no names in the record the list opens for checking
// at once; otherwise it shows the record's names, fixed until "Edit" is pressed.
void ProjectDetailsDialog::ProjectDetailsDialogPrivate::showGroup(QRadioButton *selected, UsersModel *model,
                                                                  QPushButton *button, const QStringList &users)
{
    if (!selected->isChecked()) {
        model->setCheckable(false);
        model->setCheckedUsers({});
    } else if (users.isEmpty()) {
        model->setCheckable(true);
    } else {
        model->setCheckable(false);
        // The checks come from the record, so going to "Anyone" and back brings the record's users
        // again, not those checked in between.
        model->setCheckedUsers(users);
    }
    button->setEnabled(selected->isChecked() && !isReadOnly() && !saving && usersLoaded);
    button->setText(model->isCheckable() ? QStringLiteral("Done") : QStringLiteral("Edit"));
}

// usersLoaded is part of the condition because without the users there is nothing to pick from;
// the owner choice then holds at most a blank and the present owner.
void ProjectDetailsDialog::ProjectDetailsDialogPrivate::updateListButtons()
{
    const bool editable = !isReadOnly() && !saving && usersLoaded;
    viewButton->setEnabled(viewSelected->isChecked() && editable);
    editButton->setEnabled(editSelected->isChecked() && editable);
    owner->setEnabled(editable);
}

void ProjectDetailsDialog::ProjectDetailsDialogPrivate::showUsersState(const QString &text)
{
    for (QLabel *state : qAsConst(usersStates)) {
        state->setText(text);
        // Adding the label to the stack made the stack its parent, which is why it can be found
        // this way.
        auto *stack = qobject_cast<QStackedWidget *>(state->parentWidget());
        stack->setCurrentIndex(text.isEmpty() ? 0 : 1);
    }
}

void ProjectDetailsDialog::ProjectDetailsDialogPrivate::fetchUsers()
{
    usersLoaded = false;
    // Without the names the lists would show empty rows for the checked users.
    showUsersState(ProjectDetailsDialog::tr("Loading users..."));
    // The worker's function holds its own reference to the answer and never touches the dialog, so
    // the answer stays alive even if the dialog goes first. A later fetch gets a new object and
    // does not share it with an earlier one.
    auto answer = std::make_shared<UsersAnswer>();
    usersAnswer = answer;
    Metadata::JSONClient *client = KelmAPI::client();
    usersFetch.start([answer, client] {
        answer->projectNames = client->getProjectNames();
        // The error state is that of the last request, so it is read before the next call replaces
        // it. Missing names are only logged; ok and error tell of the user list alone.
        if (Util::JSONClient::hasError())
            qWarning() << "ProjectDetailsDialog: the project names could not be read:"
                       << Util::JSONClient::lastError();
        const QList<Kelm::UserData> users = client->getAllUsersBasicDetails();
        answer->ok = !Util::JSONClient::hasError();
        answer->error = Util::JSONClient::lastError();
        for (const Kelm::UserData &user : users) {
            // One account is left out here, and with that from the owner choice and both access
            // lists.
            if (user.username() != QLatin1String("quillmere"))
                answer->users.append(user);
        }
    });
}

void ProjectDetailsDialog::ProjectDetailsDialogPrivate::onUsersFetched()
{
    const std::shared_ptr<UsersAnswer> answer = usersAnswer;
    if (!answer)
        return;
    // Names that could not be read check nothing, as an empty list would.
    projectNames = answer->projectNames;
    // Set even when the names could not be read; otherwise a new name would wait at "Checking the
    // name..." for good.
    namesLoaded = true;
    // A name typed before the names arrived is judged now, without another key press.
    if (!populating)
        updateOk();
    if (!answer->ok) {
        // The owner and the access lists keep the project's own values, so a
        // save changes nothing the user could not see.
        qWarning() << "ProjectDetailsDialog: the users could not be read:" << answer->error;
        showUsersState(ProjectDetailsDialog::tr("The list of users could not be loaded."));
        return;
    }
    // The choice was disabled until now, so rebuilding it loses nothing the user picked.
    owner->clear();
    owner->addItem(QString());
    for (const Kelm::UserData &user : qAsConst(answer->users))
        owner->addItem(user.username());
    // For a new project the current user is offered as the owner.
    const QString ownerName = project.isValid() ? project.ownerName() : Kelm::UserData::current().username();
    owner->setCurrentIndex(owner->findText(ownerName, Qt::MatchExactly));
    viewers->setUsers(answer->users);
    editors->setUsers(answer->users);
    // Must be set before updateListButtons(), which keeps the buttons and the owner choice off
    // without it.
    usersLoaded = true;
    showUsersState(QString());
    updateListButtons();
}

void ProjectDetailsDialog::ProjectDetailsDialogPrivate::toggle(UsersModel *model, QPushButton *button)
{
    // Only switches between looking and checking; the checks reach the record in apply(), whether
    // or not "Done" was pressed.
    model->setCheckable(!model->isCheckable());
    button->setText(model->isCheckable() ? QStringLiteral("Done") : QStringLiteral("Edit"));
}

void ProjectDetailsDialog::ProjectDetailsDialogPrivate::onViewGroupClicked()
{
    showGroup(viewSelected, viewers, viewButton, project.members());
}

void ProjectDetailsDialog::ProjectDetailsDialogPrivate::onEditGroupClicked()
{
    showGroup(editSelected, editors, editButton, project.editors());
}

void ProjectDetailsDialog::ProjectDetailsDialogPrivate::onEditUsersViewClicked()
{
    toggle(viewers, viewButton);
}

void ProjectDetailsDialog::ProjectDetailsDialogPrivate::onEditUsersEditClicked()
{
    toggle(editors, editButton);
}

// Unchanged lets accept() close the dialog at once, Invalid keeps it open, and Saving leaves the
// closing to onSaved().
ProjectDetailsDialog::ProjectDetailsDialogPrivate::Apply ProjectDetailsDialog::ProjectDetailsDialogPrivate::apply()
{
    // A second OK during a save must not start another request or change the record meanwhile.
    if (populating || saving)
        return Apply::Invalid;
    // Without the right to change the project nothing is written to the record or sent.
    if (isReadOnly())
        return Apply::Unchanged;
    QString message;
    // Checked again because accept() can be called without the OK button, whose state would
    // otherwise hold a bad name back.
    if (!checkProjectName(&message)) {
        updateOk();
        return Apply::Invalid;
    }
    project.setName(name->text().trimmed());
    const QPixmap picture = thumbnail->pixmap();
    // No picture in the label means that none was set or it has not arrived; the record keeps the
    // image it has.
    if (!picture.isNull())
        project.setThumbnailImage(Util::scaledImage(picture.toImage()));
    project.setOwnerName(owner->currentText());
    project.setDescription(description->toPlainText());
    const bool isPublic = viewAnyone->isChecked();
    // The record stores the opposite of the radio button: read-only means that only the listed
    // editors may modify.
    const bool readOnly = !editAnyone->isChecked();
    project.setIsPublic(isPublic);
    project.setIsReadonly(readOnly);
    QStringList viewerNames = viewers->checkedUsers();
    // Who may modify must also be able to view, so the editors join the viewers: viewers a and b
    // with editors b and c give the members a, b, c. The contains() test keeps b from being listed
    // twice.
    for (const QString &editor : editors->checkedUsers()) {
        if (!viewerNames.contains(editor))
            viewerNames.append(editor);
    }
    // A public project needs no members, so the list is emptied instead of keeping names that no
    // longer restrict anything.
    if (!isPublic) {
        qDebug() << "getting viewers:" << project.members();
        project.setMembers(viewerNames);
    } else {
        project.setMembers({});
    }
    // The same for editors: if anyone may modify, no names are kept.
    if (!readOnly) {
        project.setEditors({});
    } else {
        qDebug() << "getting editors:" << project.editors();
        project.setEditors(editors->checkedUsers());
    }
    // Only an existing project can be left as it is; a new one has no valid record yet and is
    // always sent.
    if (project.isValid() && !project.isModified())
        return Apply::Unchanged;
    // The service is asked on a worker: a server that is slow or silent leaves
    // the dialog drawn, and Cancel works meanwhile.
    auto answer = std::make_shared<SaveAnswer>();
    // The request works on the answer's record. The dialog's own is replaced from it in onSaved(),
    // and only after a success.
    answer->project = project;
    answer->created = !project.isValid();
    saveAnswer = answer;
    // Set before updateOk() and updateEditable(), which read it to lock the buttons and fields.
    // stopped is reset so that an earlier stop does not colour this attempt's message.
    saving = true;
    stopped = false;
    showSaveState(answer->created ? ProjectDetailsDialog::tr("Creating the project...")
                                  : ProjectDetailsDialog::tr("Saving the project..."),
                  false);
    updateOk();
    updateEditable();
    Metadata::JSONClient *client = KelmAPI::client();
    save.start([answer, client] {
        answer->ok = answer->created ? client->createProject(answer->project) : client->updateProject(answer->project);
        // Asked for inside the worker's function, as the failure is known only to the thread that
        // made the request.
        if (!answer->ok)
            answer->failure = saveFailure();
    });
    return Apply::Saving;
}

void ProjectDetailsDialog::ProjectDetailsDialogPrivate::onSaved()
{
    const std::shared_ptr<SaveAnswer> answer = saveAnswer;
    // Without an answer or a running save there is nothing to take over; resetting the answer
    // below makes a repeated signal end here.
    if (!answer || !saving)
        return;
    saveAnswer.reset();
    // Cleared first, so that the updates below unlock the fields and the buttons again.
    saving = false;
    // The result decides, not the stop: if the service took the request before the stop had an
    // effect, it counts as saved and the dialog closes.
    if (!answer->ok) {
        // The dialog stays as the user left it, so that OK tries again.
        qWarning() << "ProjectDetailsDialog: project" << answer->project.name() << "was not"
                   << (answer->created ? "created:" : "saved:")
                   << (stopped ? QStringLiteral("the user stopped waiting for the server") : answer->failure);
        // Stopped before an answer: the server may have taken the request.
        if (stopped)
            showSaveState(answer->created
                              ? ProjectDetailsDialog::tr("Stopped waiting for the server: it may or may not have "
                                                         "created the project. Press OK to send it again, or "
                                                         "Cancel to leave.")
                              : ProjectDetailsDialog::tr("Stopped waiting for the server: it may or may not have "
                                                         "taken the changes. Press OK to send them again, or "
                                                         "Cancel to leave."),
                          true);
        else
            showSaveState(answer->created
                              ? ProjectDetailsDialog::tr("The project was not created: %1").arg(answer->failure)
                              : ProjectDetailsDialog::tr("The project was not saved: %1").arg(answer->failure),
                          true);
        updateEditable();
        updateOk();
        return;
    }
    project = answer->project;
    // True only for a change to an existing project. The browser recognises a new one by its valid
    // record from project() instead.
    updated = !answer->created;
    showSaveState(QString(), false);
    updateButtons();
    // Calls the base class directly: the dialog's own accept() would go through apply() again.
    q->QDialog::accept();
}

ProjectDetailsDialog::ProjectDetailsDialog(QWidget *parent)
    : QDialog(parent), d(new ProjectDetailsDialogPrivate(this))
{
}

ProjectDetailsDialog::~ProjectDetailsDialog() = default;

// Fills the dialog from a record; an invalid one means a new project. Nothing here waits for the
// service: users, names and picture are filled in as they arrive.
void ProjectDetailsDialog::setProject(const Kelm::ProjectData &project)
{
    // Keeps the name check and apply() from acting on half-filled fields; it is cleared below, and
    // a single updateOk() then judges the whole.
    d->populating = true;
    d->project = project;
    d->name->setText(project.name());
    // Until the users come the owner choice holds the owner alone, so that a
    // save keeps it.
    d->owner->clear();
    d->owner->addItem(QString());
    const QString ownerName = project.isValid() ? project.ownerName() : Kelm::UserData::current().username();
    if (!ownerName.isEmpty())
        d->owner->addItem(ownerName);
    d->owner->setCurrentIndex(d->owner->findText(ownerName, Qt::MatchExactly));
    // Also marks the users as not loaded, so the calls below leave the owner choice and the user
    // buttons disabled.
    d->fetchUsers();
    (project.isPublic() ? d->viewAnyone : d->viewSelected)->setChecked(true);
    (project.isReadonly() ? d->editSelected : d->editAnyone)->setChecked(true);
    d->description->setPlainText(project.description());
    if (!project.thumbnail().isEmpty()) {
        // Shown when it arrives: the dialog never waits for the service.
        const QString name = project.thumbnail();
        const int projectId = project.projectID();
        ProjectDetailsDialogPrivate *shown = d;
        Util::fetchPicture(shown, [name] { return KelmAPI::getThumbnail(name); },
                           [shown, projectId](const QImage &image) {
                               // The dialog may have been given another project meanwhile: a
                               // picture asked for project 7 is dropped if 9 is shown when it
                               // comes.
                               if (!image.isNull() && shown->project.projectID() == projectId)
                                   shown->thumbnail->setPixmap(QPixmap::fromImage(image));
                           });
    }
    qDebug() << "setting members:" << project.members();
    d->viewers->setCheckedUsers(project.members());
    d->viewers->setCheckable(false);
    d->editors->setCheckedUsers(project.editors());
    d->editors->setCheckable(false);
    d->updateEditable();
    // Checking a radio button in code sends no buttonClicked, so the handlers are called by hand
    // to set the lists and their buttons.
    d->onViewGroupClicked();
    d->onEditGroupClicked();
    d->populating = false;
    d->updateOk();
}

// apply() writes the fields into this record before the request is sent, so it stands for what the
// service holds only after the dialog was accepted.
Kelm::ProjectData ProjectDetailsDialog::project() const
{
    return d->project;
}

bool ProjectDetailsDialog::wasUpdated() const
{
    return d->updated;
}

void ProjectDetailsDialog::accept()
{
    // In the other two cases the dialog stays open: the input needs work, or onSaved() closes it
    // when the answer is good.
    if (d->apply() == ProjectDetailsDialogPrivate::Apply::Unchanged)
        QDialog::accept();
}

void ProjectDetailsDialog::reject()
{
    // Escape and the window's close button end up here too, so they can't close the dialog during
    // a save either.
    if (d->saving)
        return;
    QDialog::reject();
}

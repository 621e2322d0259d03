#pragma once

#include "projects/projectdetailsdialog.h"
#include "util/backgroundwork.h"

#include <QList>
#include <QTimer>

#include <memory>

class ImageLabel;
class QButtonGroup;
class QComboBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QListView;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSortFilterProxyModel;
class UsersModel;
class WarningIcon;

class ProjectDetailsDialog::ProjectDetailsDialogPrivate : public QObject
{
    Q_OBJECT

public:
    explicit ProjectDetailsDialogPrivate(ProjectDetailsDialog *dialog);

    bool isReadOnly() const;
    //! Whether the typed name may be a project's; \a message says why not.
    bool checkProjectName(QString *message) const;
    enum class Apply { Invalid, Unchanged, Saving };
    //! Takes the inputs into the project and, when the server has to hear of
    //! it, starts the save on a worker: the dialog ends when its answer comes.
    Apply apply();
    void updateOk();
    //! The inputs that change the project are open unless the project is not
    //! the user's or a save is on its way.
    void updateEditable();
    //! The save's answer: the dialog ends on success; on failure it stays open
    //! with the user's input and says what happened.
    void onSaved();
    //! \a text on the line above the buttons; empty hides it.
    void showSaveState(const QString &text, bool failed);
    //! OK, Cancel and "Stop waiting" as the save's state wants them.
    void updateButtons();
    //! The list of one access choice ("Anyone" or "Selected Users").
    void showGroup(QRadioButton *selected, UsersModel *model, QPushButton *button, const QStringList &users);
    static void toggle(UsersModel *model, QPushButton *button);
    //! The existing projects' names and the users are read on a worker: the
    //! dialog never waits for the service.
    void fetchUsers();
    //! The list has come (or could not be had): the owner choice and the user
    //! lists show it.
    void onUsersFetched();
    void updateListButtons();
    //! \a text in the lists' places; empty shows the lists.
    void showUsersState(const QString &text);

    //! What the users' worker hands over; each fetch has its own.
    struct UsersAnswer
    {
        QList<Kelm::UserData> users;
        bool ok = false;
        QString error;
        QStringList projectNames;
    };

    //! What the save's worker hands over; each save has its own.
    struct SaveAnswer
    {
        Kelm::ProjectData project;
        bool created = false;
        bool ok = false;
        QString failure;
    };

    ProjectDetailsDialog *q;
    Kelm::ProjectData project;
    bool updated = false;
    QStringList projectNames;
    QTimer nameTimer;
    bool populating = false;
    Util::BackgroundWork usersFetch;
    std::shared_ptr<UsersAnswer> usersAnswer;
    bool usersLoaded = false;
    //! The existing projects' names have come (the name check waits for them).
    bool namesLoaded = false;
    Util::BackgroundWork save;
    std::shared_ptr<SaveAnswer> saveAnswer;
    bool saving = false;
    //! The user stopped waiting for the save's answer.
    bool stopped = false;

    QLineEdit *name;
    ImageLabel *thumbnail;
    QComboBox *owner;
    QRadioButton *viewAnyone;
    QRadioButton *viewSelected;
    QRadioButton *editAnyone;
    QRadioButton *editSelected;
    QButtonGroup *viewGroup;
    QButtonGroup *editGroup;
    QListView *viewUsers;
    QListView *editUsers;
    QPushButton *viewButton;
    QPushButton *editButton;
    QPlainTextEdit *description;
    QDialogButtonBox *buttons;
    WarningIcon *warning;
    //! Says that the save is on its way, or why it failed.
    QLabel *saveState;
    //! A silent server holds a save for its time-outs and retries: this ends
    //! the wait without leaving.
    QPushButton *stopWaiting;
    //! In the lists' places: the users are on their way, or could not be had.
    QList<QLabel *> usersStates;
    UsersModel *viewers;
    UsersModel *editors;

public slots:
    void onProjectNameEdited(const QString &text);
    void onCheckProjectName();
    void onViewGroupClicked();
    void onEditGroupClicked();
    void onEditUsersViewClicked();
    void onEditUsersEditClicked();
};

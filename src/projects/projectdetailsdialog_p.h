#pragma once

#include "projects/projectdetailsdialog.h"

#include <QTimer>

class ImageLabel;
class QButtonGroup;
class QComboBox;
class QDialogButtonBox;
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
    bool apply();
    void updateOk();
    //! The list of one access choice ("Anyone" or "Selected Users").
    void showGroup(QRadioButton *selected, UsersModel *model, QPushButton *button, const QStringList &users);
    static void toggle(UsersModel *model, QPushButton *button);

    ProjectDetailsDialog *q;
    Kelm::ProjectData project;
    bool updated = false;
    QStringList projectNames;
    QTimer nameTimer;
    bool populating = false;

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

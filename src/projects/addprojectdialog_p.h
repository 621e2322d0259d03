#pragma once

#include "projects/addprojectdialog.h"

#include <QStringList>

class QLineEdit;
class QPushButton;

class AddProjectDialog::AddProjectDialogPrivate : public QObject
{
    Q_OBJECT

public:
    AddProjectDialogPrivate(AddProjectDialog *dialog, const QStringList &names);

    //! Whether the typed name may be a new project's; \a message says why not.
    bool checkName(QString *message) const;

    QLineEdit *name;
    QPushButton *ok;
    QStringList existing;

public slots:
    void onClicked(int) {}
    void onNameEdited(const QString &text);
};

/*
 * Shows a dialog with one name field and offers OK only while the typed name passes the check.
 * Every edit goes through onNameEdited, which runs checkName and puts its verdict on the OK button
 * and its message in the button's tool tip. projectName trims the text as checkName does, so the
 * caller gets the name that was judged.
 */
#include "projects/addprojectdialog.h"
#include "projects/addprojectdialog_p.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

AddProjectDialog::AddProjectDialogPrivate::AddProjectDialogPrivate(AddProjectDialog *dialog, const QStringList &names)
    : QObject(dialog), existing(names)
{
    dialog->setWindowTitle(AddProjectDialog::tr("Add Project"));
    auto *layout = new QVBoxLayout(dialog);
    layout->addWidget(new QLabel(AddProjectDialog::tr("Name:"), dialog));
    name = new QLineEdit(dialog);
    layout->addWidget(name);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    ok = buttons->button(QDialogButtonBox::Ok);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    connect(name, &QLineEdit::textEdited, this, &AddProjectDialogPrivate::onNameEdited);
    // textEdited fires only for typing, so the first check is run by hand; the field is empty
    // then, and OK starts disabled.
    onNameEdited(QString());
}

bool AddProjectDialog::AddProjectDialogPrivate::checkName(QString *message) const
{
    const QString text = name->text().trimmed();
    message->clear();
    if (text.isEmpty()) {
        *message = AddProjectDialog::tr("The Project name cannot be empty");
        return false;
    }
    if (text == AddProjectDialog::tr("All"))
        return false;
    // Case is ignored: with "News" in the list, " news " is trimmed to "news" and refused.
    for (const QString &other : existing) {
        if (other.compare(text, Qt::CaseInsensitive) == 0) {
            *message = AddProjectDialog::tr("The Project name is already in use");
            return false;
        }
    }
    return true;
}

void AddProjectDialog::AddProjectDialogPrivate::onNameEdited(const QString &)
{
    QString message;
    ok->setEnabled(checkName(&message));
    ok->setToolTip(message);
}

AddProjectDialog::AddProjectDialog(const QStringList &existingNames, QWidget *parent)
    : QDialog(parent), d(new AddProjectDialogPrivate(this, existingNames))
{
}

AddProjectDialog::~AddProjectDialog() = default;

QString AddProjectDialog::projectName() const
{
    return d->name->text().trimmed();
}

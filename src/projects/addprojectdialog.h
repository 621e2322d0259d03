#pragma once

#include <QDialog>

//! A small dialog that asks for the name of a new project; OK is offered only
//! for a name no project has.
class AddProjectDialog : public QDialog
{
    Q_OBJECT

public:
    class AddProjectDialogPrivate;

    explicit AddProjectDialog(const QStringList &existingNames, QWidget *parent = nullptr);
    ~AddProjectDialog() override;

    //! The typed name without surrounding white space.
    QString projectName() const;

private:
    AddProjectDialogPrivate *d;
};

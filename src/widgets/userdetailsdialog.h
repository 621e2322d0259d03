#pragma once

#include "data/userdata.h"

#include <QDialog>

class ImageLabel;
class QLineEdit;

//! Lets the user change their own picture, display name, e-mail and status.
//! Accepting sends the changes in the background and closes on success; until
//! the server has answered, the dialog stays, and "Stop waiting" ends the wait
//! (the server may then hold the changes or not, as the dialog says).
class UserDetailsDialog : public QDialog
{
    Q_OBJECT

public:
    explicit UserDetailsDialog(QWidget *parent = nullptr);
    ~UserDetailsDialog() override;

    void setUser(const Kelm::UserData &user);
    Kelm::UserData user() const;
    void accept() override;
    //! Waits while changes are on their way: the dialog goes once the server
    //! has answered.
    void reject() override;

    ImageLabel *pictureLabel() const;
    QLineEdit *field(const QString &objectName) const;

signals:
    //! The update request has finished; \a ok tells whether the server took it.
    void updateFinished(bool ok);

private:
    class UserDetailsDialogPrivate;
    UserDetailsDialogPrivate *d;
};

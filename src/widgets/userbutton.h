#pragma once

#include "data/userdata.h"

#include <QPushButton>

//! Shows who is logged in (display name and picture); a click opens the user's
//! details for editing.
class UserButton : public QPushButton
{
    Q_OBJECT

public:
    explicit UserButton(QWidget *parent = nullptr);
    ~UserButton() override;

    void setUser(const Kelm::UserData &user);
    Kelm::UserData user() const;

    //! Shows the dialog; replaceable so a test need not run a modal loop.
    static void setDialogFunction(bool (*run)(Kelm::UserData &user));

private slots:
    void onClicked();

private:
    class UserButtonPrivate;
    UserButtonPrivate *d;
};

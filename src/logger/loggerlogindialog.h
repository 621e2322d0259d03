#pragma once

#include "session/adminserverlogindialog.h"

//! The logging client's sign-in: the admin-server login of the family's clients,
//! for this program's kind.
class LoggerLoginDialog : public AdminServerLoginDialog
{
    Q_OBJECT

public:
    //! This program's kind, sent with the login and matched against the client
    //! packages offered for download.
    static constexpr int applicationKind = 4;

    explicit LoggerLoginDialog(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    int checkLogin() override;
};

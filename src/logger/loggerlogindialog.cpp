/*
 * Passes this program's applicationKind to the shared admin-server login and leaves its check
 * unchanged.
 */
#include "logger/loggerlogindialog.h"

LoggerLoginDialog::LoggerLoginDialog(QWidget *parent, Qt::WindowFlags flags)
    : AdminServerLoginDialog(parent, flags, applicationKind)
{
}

int LoggerLoginDialog::checkLogin()
{
    return AdminServerLoginDialog::checkLogin();
}

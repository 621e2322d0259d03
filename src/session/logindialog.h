#pragma once

#include "services/cluster.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QList>

class QAbstractButton;
class QPushButton;

//! The modal dialog in which the user types a user name and a password before the
//! client starts. It owns the form, the message line, the optional address and
//! server-group rows, "Remember Login", the build label and the download link,
//! and the order in which a login is checked, saved and accepted; each step is a
//! virtual operation the admin-server login replaces.
class LoginDialog : public QDialog
{
    Q_OBJECT

public:
    //! Result codes of checkLogin.
    enum Code { Accepted = 0, AdminNotConnected = 1, NoUsername = 2, NoPassword = 3, Incompatible = 7,
                DownloadOpened = 9 };

    LoginDialog(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~LoginDialog() override;

    QString username() const;
    QString password() const;
    QString address() const;
    void setUsername(const QString &name);
    void setPassword(const QString &password);
    void setAddress(const QString &address);
    QPushButton *button(QDialogButtonBox::StandardButton which) const;

    void setError(const QString &text);
    void setMessage(const QString &text);
    //! The text of the message line.
    QString message() const;
    void setAddressVisible(bool visible);
    void setClusterChoiceVisible(bool visible);
    void setRememberLoginVisible(bool visible);
    void setSingleSignOnMode(bool on);
    void setClusters(const QList<Cluster> &clusters);
    void setCurrentCluster(const Cluster &cluster);
    Cluster currentCluster() const;
    void setDownloadLink(const QString &text, const QString &url);
    //! The code of the last check.
    int errorCode() const;

    virtual void initialise();
    //! Asks the keyring for the password remembered for \a user and fills it in
    //! when it comes, unless the user typed one or changed the name meanwhile.
    //! The dialog stays live while the keyring answers; the password field says
    //! that it is being read, and says so when the keyring could not be read.
    void readRememberedPassword(const QString &user);
    virtual int checkLogin();
    virtual void saveLogin();
    virtual bool isLoginOk() const;
    virtual void clusterChosen(const Cluster &cluster);

public slots:
    void accept() override;

private:
    class LoginDialogPrivate;
    LoginDialogPrivate *d;
};

#pragma once

#include "widgets/customui/customuiwidget.h"

class QCheckBox;
class QListView;
class QPushButton;
class QSortFilterProxyModel;
class UsersModel;

//! Picks users from a checkable list, or "Is Public" for everyone ("_public_").
//! The users are fetched in the background; the list fills when they arrive.
class UserListCustomUI : public CustomUIWidget
{
    Q_OBJECT

public:
    static const QString PublicMarker;

    UserListCustomUI();
    QVariant value() const override;
    void setValue(const QVariant &value) override;
    int type() const override { return QMetaType::QStringList; }

    QCheckBox *publicBox() const { return m_public; }
    QListView *listView() const { return m_view; }
    QPushButton *editButton() const { return m_button; }
    UsersModel *usersModel() const { return m_model; }

signals:
    //! The user list has arrived (or its fetch failed).
    void usersLoaded();

private slots:
    void onIsPublicClicked();
    void onEditUsersClicked();

private:
    void updateWidgets();

    QWidget *m_container;
    QCheckBox *m_public;
    QListView *m_view;
    QPushButton *m_button;
    UsersModel *m_model;
    QSortFilterProxyModel *m_proxy;
    QStringList m_selected;
};

#pragma once

#include "data/userdata.h"

#include <QAbstractListModel>
#include <QStringList>

//! The users as a list, optionally with check boxes to pick some of them.
class UsersModel : public QAbstractListModel
{
    Q_OBJECT

public:
    explicit UsersModel(QObject *parent = nullptr);

    QStringList checkedUsers() const { return m_checked; }
    bool isCheckable() const { return m_checkable; }
    void setCheckable(bool checkable);
    void setCheckedUsers(const QStringList &names);
    //! Sets the users; only while the model has none.
    void setUsers(const QList<Kelm::UserData> &users);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    QList<Kelm::UserData> m_users;
    QStringList m_checked;
    bool m_checkable = false;
};

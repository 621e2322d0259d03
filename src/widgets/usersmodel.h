#pragma once

#include "data/userdata.h"

#include <QAbstractItemModel>
#include <QStringList>

//! The one-column model behind every list of users. Checkable, it lists all
//! users with a check box each, and the boxes edit the list of checked names;
//! not checkable, it lists only the users whose names are checked, as a
//! read-only display of a field's value. Each user is shown with a small
//! picture, made once per user name.
class UsersModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    class UsersModelPrivate;

    explicit UsersModel(QObject *parent = nullptr);
    ~UsersModel() override;

    //! Stores the users; only while the model has none (a later call is ignored).
    void setUsers(const QList<Kelm::UserData> &users);
    bool isCheckable() const;
    void setCheckable(bool checkable);
    QStringList checkedUsers() const;
    void setCheckedUsers(const QStringList &names);

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    //! The picture shown for every user without one of their own.
    static QImage defaultPicture();

private:
    UsersModelPrivate *d;
};

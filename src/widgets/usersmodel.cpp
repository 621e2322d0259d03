#include "widgets/usersmodel.h"

#include "clients/json/kelmapi.h"

#include <QHash>
#include <QImage>

class UsersModel::UsersModelPrivate : public QObject
{
public:
    explicit UsersModelPrivate(QObject *parent) : QObject(parent) {}

    //! The user shown in a row: in checkable mode the row's user, otherwise the
    //! row-th user whose name is checked (an empty record when there is none).
    const Kelm::UserData &userAt(int row) const;
    QImage picture(const Kelm::UserData &user);

    QList<Kelm::UserData> users;
    bool checkable = false;
    QStringList checkedUsers;
    QHash<QString, QImage> pictures;
};

const Kelm::UserData &UsersModel::UsersModelPrivate::userAt(int row) const
{
    static const Kelm::UserData empty;
    if (checkable)
        return row >= 0 && row < users.size() ? users.at(row) : empty;
    int count = 0;
    for (const Kelm::UserData &user : users) {
        if (!checkedUsers.contains(user.username()))
            continue;
        if (count == row)
            return user;
        ++count;
    }
    return empty;
}

QImage UsersModel::UsersModelPrivate::picture(const Kelm::UserData &user)
{
    const auto cached = pictures.constFind(user.username());
    if (cached != pictures.constEnd())
        return cached.value();
    QImage image = user.thumbnailImage();
    if (image.isNull() && !user.thumbnail().isEmpty())
        image = KelmAPI::getThumbnail(user.thumbnail());
    const QImage fallback = UsersModel::defaultPicture();
    if (image.isNull())
        return fallback;
    if (image.width() > fallback.width() || image.height() > fallback.height())
        image = image.scaled(fallback.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    pictures.insert(user.username(), image);
    return image;
}

UsersModel::UsersModel(QObject *parent) : QAbstractItemModel(parent), d(new UsersModelPrivate(this)) {}

UsersModel::~UsersModel() = default;

QImage UsersModel::defaultPicture()
{
    static const QImage picture(QStringLiteral(":/users/user_small"));
    return picture;
}

void UsersModel::setUsers(const QList<Kelm::UserData> &users)
{
    if (!d->users.isEmpty())
        return;
    beginResetModel();
    d->users = users;
    endResetModel();
}

bool UsersModel::isCheckable() const
{
    return d->checkable;
}

void UsersModel::setCheckable(bool checkable)
{
    if (checkable == d->checkable)
        return;
    beginResetModel();
    d->checkable = checkable;
    endResetModel();
}

QStringList UsersModel::checkedUsers() const
{
    return d->checkedUsers;
}

void UsersModel::setCheckedUsers(const QStringList &names)
{
    beginResetModel();
    d->checkedUsers = names;
    endResetModel();
}

QModelIndex UsersModel::index(int row, int column, const QModelIndex &parent) const
{
    if (parent.isValid() || row < 0 || column < 0)
        return QModelIndex();
    return createIndex(row, column);
}

QModelIndex UsersModel::parent(const QModelIndex &) const
{
    return QModelIndex();
}

int UsersModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    return d->checkable ? d->users.size() : d->checkedUsers.size();
}

int UsersModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 1;
}

QVariant UsersModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return false;
    if (index.column() != 0)
        return QVariant();
    const Kelm::UserData &user = d->userAt(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return user.username();
    case Qt::DecorationRole:
        return d->picture(user);
    case Qt::CheckStateRole:
        if (d->checkable)
            return d->checkedUsers.contains(user.username()) ? Qt::Checked : Qt::Unchecked;
        return QVariant();
    default:
        return QVariant();
    }
}

bool UsersModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid())
        return false;
    if (role == Qt::CheckStateRole && index.column() == 0) {
        const QString name = d->userAt(index.row()).username();
        if (value.toBool())
            d->checkedUsers.append(name);
        else
            d->checkedUsers.removeAll(name);
    }
    emit dataChanged(index, index);
    return true;
}

Qt::ItemFlags UsersModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags flags = QAbstractItemModel::flags(index);
    if (d->checkable)
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}

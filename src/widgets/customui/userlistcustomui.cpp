/*
 * Lets the user choose either everyone, through a checkbox, or single users from a list, and
 * reports the choice as a QStringList. The constructor starts a background fetch that later fills
 * the model, so value() and setValue() can run before the users are there. Until then, and
 * whenever the list is not in checking mode, m_selected carries the choice. The button switches
 * checking mode on and off, and updateWidgets() brings list, button and checks in line with the
 * state.
 */
#include "widgets/customui/userlistcustomui.h"

#include "widgets/metadataservice.h"
#include "widgets/usersmodel.h"

#include <QCheckBox>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QListView>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QVBoxLayout>
#include <QtConcurrent>
#include <QtDebug>

const QString UserListCustomUI::PublicMarker = QStringLiteral("_public_");

namespace {

// Runs on a worker thread, so it touches no widget and hands its result back through the future.
// Without a service the list is empty.
QList<Kelm::UserData> fetchUsers()
{
    Kelm::MetadataService *service = Kelm::MetadataService::instance();
    if (!service) {
        qWarning() << "UserListCustomUI - no metadata service for the user list";
        return {};
    }
    bool ok = false;
    const QList<Kelm::UserData> users = service->usersBasicDetails(&ok);
    if (!ok)
        qWarning() << "UserListCustomUI - the user list could not be fetched";
    return users;
}

} // namespace

UserListCustomUI::UserListCustomUI()
    : m_container(new QWidget)
    , m_public(new QCheckBox(tr("Is Public"), m_container))
    , m_view(new QListView(m_container))
    , m_button(new QPushButton(m_container))
    , m_model(new UsersModel(this))
    , m_proxy(new QSortFilterProxyModel(this))
{
    auto layout = new QVBoxLayout(m_container);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_public);
    layout->addWidget(m_view);
    auto row = new QHBoxLayout;
    row->addWidget(m_button);
    row->addItem(new QSpacerItem(40, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    layout->addLayout(row);

    m_proxy->setSourceModel(m_model);
    m_proxy->setDynamicSortFilter(true);
    m_proxy->setSortLocaleAware(true);
    m_proxy->sort(0, Qt::AscendingOrder);
    m_view->setModel(m_proxy);
    connect(m_public, &QCheckBox::clicked, this, &UserListCustomUI::onIsPublicClicked);
    connect(m_button, &QPushButton::clicked, this, &UserListCustomUI::onEditUsersClicked);
    setWidget(m_container);

    // The request blocks: make it on a worker and fill the model when it returns.
    auto watcher = new QFutureWatcher<QList<Kelm::UserData>>(this);
    // Runs on the widget's thread because this is the context object. A failed fetch ends here
    // too, so usersLoaded() is emitted either way.
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        QList<Kelm::UserData> users;
        for (const Kelm::UserData &user : watcher->result()) {
            qDebug() << "user:" << user.username();
            if (user.username() != QLatin1String("quillmere"))
                users.append(user);
        }
        m_model->setUsers(users);
        updateWidgets();
        watcher->deleteLater();
        emit usersLoaded();
    });
    watcher->setFuture(QtConcurrent::run(fetchUsers));
}

QVariant UserListCustomUI::value() const
{
    if (m_public->isChecked())
        return QStringList{PublicMarker};
    // The users as stored until the user checks others: the list may not have
    // arrived yet, and may lack a user it no longer knows.
    return m_model->isCheckable() ? m_model->checkedUsers() : m_selected;
}

void UserListCustomUI::setValue(const QVariant &value)
{
    // The marker turns into the checkbox and the other names stay: after {"_public_", "anna"},
    // value() gives only the marker, and unticking the box brings "anna" back. setChecked() does
    // not emit clicked(), so no valueChanged() follows from here.
    m_selected = value.toStringList();
    m_public->setChecked(m_selected.contains(PublicMarker));
    m_selected.removeAll(PublicMarker);
    updateWidgets();
}

void UserListCustomUI::updateWidgets()
{
    const bool isPublic = m_public->isChecked();
    m_view->setVisible(!isPublic);
    m_button->setVisible(!isPublic);
    if (!isPublic)
        m_model->setCheckedUsers(m_selected);
    m_button->setEnabled(!isPublic);
    m_button->setText(m_model->isCheckable() ? tr("Done") : tr("Edit"));
}

void UserListCustomUI::onIsPublicClicked()
{
    // With nobody chosen, unticking the box goes straight to checking mode, so users can be ticked
    // at once.
    if (!m_public->isChecked() && m_selected.isEmpty())
        m_model->setCheckable(true);
    updateWidgets();
    emit valueChanged();
}

void UserListCustomUI::onEditUsersClicked()
{
    const bool wasOn = m_model->isCheckable();
    // Ticks become the stored choice only here. They are read before checking mode ends, because
    // value() answers from m_selected afterwards.
    if (wasOn)
        m_selected = m_model->checkedUsers();
    m_model->setCheckable(!wasOn);
    m_button->setText(!wasOn ? tr("Done") : tr("Edit"));
    if (wasOn)
        emit valueChanged();
}

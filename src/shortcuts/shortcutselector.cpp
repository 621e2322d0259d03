/*
 * Shows one command's record from the sandbox and turns the user's edits into changed copies that
 * are written back to it; the live registry is untouched here. setShortCut loads a record into the
 * widgets, and assign and remove end by calling it again, so the view follows the stored record.
 * Before a typed key sequence is taken, mayAssign looks for its holder and puts any clash to the
 * user through a prompt that all selectors share. The sandbox and the toolbar have to be set
 * before setShortCut, because it reads both while filling the widgets.
 */
#include "shortcuts/shortcutselector.h"

#include "shortcuts/shortcutlineedit.h"
#include "shortcuts/shortcutssandbox.h"

#include <QAction>
#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace {

// Returned by reference so that setPrompt can replace the function itself. It is built on first
// use and then shared by every selector in the process.
ShortCutSelector::Prompt &selectorPrompt()
{
    // The third argument picks the kind of box: a plain notice has just Ok and gives false, while
    // a question gives true unless No comes back.
    static ShortCutSelector::Prompt shown = [](const QString &title, const QString &text, bool question) {
        if (!question) {
            QMessageBox::warning(nullptr, title, text, QMessageBox::Ok);
            return false;
        }
        return QMessageBox::warning(nullptr, title, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton)
            != QMessageBox::No;
    };
    return shown;
}

//! A policy that takes its share of the room left over, in both directions.
QSizePolicy stretching(QSizePolicy::Policy horizontal, QSizePolicy::Policy vertical)
{
    // Both stretch factors are 1, so that widgets with this policy in neighbouring cells share
    // spare room equally.
    QSizePolicy policy(horizontal, vertical);
    policy.setHorizontalStretch(1);
    policy.setVerticalStretch(1);
    return policy;
}

} // namespace

ShortCutSelector::ShortCutSelector(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("ShortCutSelector"));
    resize(444, 419);
    auto *grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout_2"));
    grid->setContentsMargins(0, 0, 0, 0);

    // What the shown command is: icon, title, description, refused keys.
    auto *frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("frame"));
    frame->setMinimumHeight(150);
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Raised);
    frame->setProperty("kelm-frame", QStringLiteral("sunken"));
    auto *head = new QGridLayout(frame);
    head->setObjectName(QStringLiteral("gridLayout_3"));
    head->setSpacing(4);
    head->setContentsMargins(4, 4, 4, 4);
    m_icon = new QLabel(frame);
    m_icon->setObjectName(QStringLiteral("iconLabel"));
    m_icon->setMinimumSize(0, 25);
    m_icon->setMaximumSize(30, 30);
    m_name = new QLabel(frame);
    m_name->setObjectName(QStringLiteral("nameLabel"));
    m_description = new QLabel(frame);
    m_description->setObjectName(QStringLiteral("descLabel"));
    m_description->setSizePolicy(stretching(QSizePolicy::Preferred, QSizePolicy::Expanding));
    m_description->setWordWrap(true);
    m_description->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Stays hidden until setShortCut finds a refusal note for the shown command, so the
    // description normally has the room to itself.
    m_clash = new QLabel(frame);
    m_clash->setObjectName(QStringLiteral("clashLabel"));
    m_clash->setWordWrap(true);
    m_clash->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QPalette warning = m_clash->palette();
    warning.setColor(QPalette::WindowText, ShortCutSelector::clashColour());
    m_clash->setPalette(warning);
    m_clash->hide();
    head->addWidget(m_icon, 0, 0);
    head->addWidget(m_name, 0, 1);
    head->addWidget(m_description, 1, 0, 1, 2);
    head->addWidget(m_clash, 2, 0, 1, 2);
    grid->addWidget(frame, 0, 0, 1, 2);

    grid->addItem(new QSpacerItem(2, 20, QSizePolicy::Fixed, QSizePolicy::Minimum), 1, 0);
    m_toolbarBox = new QCheckBox(tr("Show on the toolbar"), this);
    m_toolbarBox->setObjectName(QStringLiteral("addToButton"));
    grid->addWidget(m_toolbarBox, 1, 1);

    // The command's key sequences: a typed one is added, a listed one removed.
    auto *keysFrame = new QFrame(this);
    keysFrame->setObjectName(QStringLiteral("frame_2"));
    keysFrame->setFrameShape(QFrame::StyledPanel);
    keysFrame->setFrameShadow(QFrame::Raised);
    keysFrame->setProperty("kelm-frame", QStringLiteral("sunken"));
    auto *keysColumn = new QVBoxLayout(keysFrame);
    keysColumn->setObjectName(QStringLiteral("verticalLayout_3"));
    auto *keys = new QGridLayout;
    keys->setObjectName(QStringLiteral("gridLayout"));
    keysColumn->addLayout(keys);
    m_lineEdit = new ShortCutLineEdit(keysFrame);
    m_lineEdit->setObjectName(QStringLiteral("scLineEdit"));
    keys->addWidget(m_lineEdit, 0, 0);
    m_assign = new QPushButton(tr("Add"), keysFrame);
    m_assign->setObjectName(QStringLiteral("assignButton"));
    keys->addWidget(m_assign, 0, 1);
    m_list = new QListWidget(keysFrame);
    m_list->setObjectName(QStringLiteral("listWidget"));
    m_list->setSizePolicy(stretching(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding));
    m_list->setMinimumSize(100, 100);
    m_list->setFrameShape(QFrame::NoFrame);
    // One selected row at most, which matches remove(): it takes out the current item alone.
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    keys->addWidget(m_list, 1, 0);
    auto *buttons = new QVBoxLayout;
    buttons->setObjectName(QStringLiteral("verticalLayout"));
    m_remove = new QPushButton(tr("Remove"), keysFrame);
    m_remove->setObjectName(QStringLiteral("removeButton"));
    m_remove->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    buttons->addWidget(m_remove);
    buttons->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    keys->addLayout(buttons, 1, 1);
    grid->addWidget(keysFrame, 2, 0, 1, 2);

    connect(m_assign, &QPushButton::clicked, this, &ShortCutSelector::assign);
    connect(m_remove, &QPushButton::clicked, this, &ShortCutSelector::remove);
    // Connected to clicked rather than toggled: setShortCut ticks the box from code, and that must
    // not write the record back to the sandbox as if the user had done it.
    connect(m_toolbarBox, &QCheckBox::clicked, this, &ShortCutSelector::onAddToToolbar);
}

QColor ShortCutSelector::clashColour()
{
    return QColor(255, 170, 0);
}

void ShortCutSelector::setPrompt(Prompt prompt)
{
    // Takes effect for existing selectors too. The function must be callable, since mayAssign
    // invokes it without testing it first.
    selectorPrompt() = std::move(prompt);
}

// The pointer is kept, not owned. The widgets are enabled or disabled anew, but no record is
// loaded until setShortCut is called.
void ShortCutSelector::setSandbox(ShortCutsSandbox *sandbox)
{
    m_sandbox = sandbox;
    updateStates();
}

void ShortCutSelector::setShortCut(const QString &key)
{
    // Emptied before the sandbox test, so without a sandbox no rows of the former command remain
    // under the new key.
    m_list->clear();
    m_currentKey = key;
    if (!m_sandbox)
        return;
    const ShortCutAction record = m_sandbox->find(key);
    for (const QKeySequence &sequence : record.keySequences) {
        auto *item = new QListWidgetItem(sequence.toString(QKeySequence::NativeText), m_list);
        // The sequence itself travels with the row, because the visible text is in the platform's
        // native form; remove() compares this value, not the text.
        item->setData(Qt::UserRole, sequence);
    }
    m_name->setText(record.title);
    m_description->setText(record.description);
    const QString note = m_sandbox->refusalNote(key);
    m_clash->setText(note);
    m_clash->setVisible(!note.isEmpty());
    // A record without an action gets an empty pixmap, which wipes the icon of the command shown
    // before.
    m_icon->setPixmap(record.action ? record.action->icon().pixmap(25, 25) : QPixmap());
    m_toolbarBox->setChecked(record.onToolbar);
    // The box is offered only for a command that may be on a toolbar, and only when a toolbar has
    // been set.
    m_toolbarBox->setVisible(record.toolbarAllowed && m_toolbar);
    updateStates();
}

void ShortCutSelector::updateStates()
{
    // Remove is hidden while the list is empty. Being enabled is a separate matter: an unknown key
    // or a command that is not editable disables all four key widgets.
    m_remove->setVisible(m_list->count() > 0);
    const bool editable = m_sandbox && m_sandbox->find(m_currentKey).isValid() && m_sandbox->find(m_currentKey).editable;
    for (QWidget *widget : { static_cast<QWidget *>(m_lineEdit), static_cast<QWidget *>(m_assign),
                             static_cast<QWidget *>(m_remove), static_cast<QWidget *>(m_list) })
        widget->setEnabled(editable);
}

// Gives true when the sequence is free or the user agrees to take it from its holder. It changes
// nothing itself; assign() does the transfer.
bool ShortCutSelector::mayAssign(const QKeySequence &sequence) const
{
    if (sequence.isEmpty() || !m_sandbox)
        return false;
    const QString native = sequence.toString(QKeySequence::NativeText);
    const ShortCutAction &owner = m_sandbox->findByKeySequence(sequence);
    if (owner.key.isEmpty())
        return true;
    // Tested before ownership, so a sequence held by a command that is not editable is refused
    // outright, with no offer to replace it.
    if (!owner.editable) {
        selectorPrompt()(tr("Reserved"), tr("%1 is a reserved shortcut key. It cannot be used").arg(native), false);
        return false;
    }
    if (owner.key == m_currentKey) {
        selectorPrompt()(tr("In use"), tr("%1 is already used by \"%2\"").arg(native, owner.title), false);
        return false;
    }
    // Both texts go into one arg() call, so a percent sign with a digit inside the key text or the
    // title is not taken for a placeholder.
    return selectorPrompt()(tr("In use"),
                            tr("%1 is currently assigned to \"%2\".\nDo you want to replace it? ").arg(native, owner.title),
                            true);
}

void ShortCutSelector::assign()
{
    if (!m_sandbox || !m_sandbox->find(m_currentKey).isValid())
        return;
    const QKeySequence sequence = m_lineEdit->keySequence();
    if (!mayAssign(sequence))
        return;
    // Taken away from its owner first: no two commands may hold one sequence.
    ShortCutAction owner = m_sandbox->findByKeySequence(sequence);
    if (!owner.key.isEmpty()) {
        // With A holding Ctrl+K and Ctrl+L and Ctrl+K typed for B, A is stored with Ctrl+L alone,
        // and B then gains Ctrl+K after its other sequences.
        owner.keySequences.removeAll(sequence);
        m_sandbox->addShortCut(owner);
    }
    ShortCutAction record = m_sandbox->find(m_currentKey);
    // An empty sequence stands for no key; it is dropped so that the list does not show a blank
    // row beside the new one.
    record.keySequences.removeAll(QKeySequence());
    record.keySequences.append(sequence);
    // The user has chosen the command's keys now: the refused ones are let go.
    record.refusedKeySequences.clear();
    m_sandbox->addShortCut(record);
    m_lineEdit->setKeySequence(QKeySequence());
    // Loading the record again brings the list, the refusal note and the Remove button into line
    // with what was just stored.
    setShortCut(m_currentKey);
}

void ShortCutSelector::remove()
{
    QListWidgetItem *item = m_list->currentItem();
    if (!item || !m_sandbox)
        return;
    // A copy is edited and stored whole, since find() hands out a const reference to the sandbox's
    // own record.
    ShortCutAction record = m_sandbox->find(m_currentKey);
    if (record.isValid()) {
        record.keySequences.removeAll(item->data(Qt::UserRole).value<QKeySequence>());
        // Removing a key is also a choice of keys. With this list empty, the sandbox's apply()
        // tells the registry to drop its stored refusal.
        record.refusedKeySequences.clear();
        m_sandbox->addShortCut(record);
    }
    setShortCut(m_currentKey);
}

void ShortCutSelector::onAddToToolbar(bool checked)
{
    if (!m_sandbox)
        return;
    // An unknown key yields the empty record, which the sandbox turns away with a warning because
    // it has no key.
    ShortCutAction record = m_sandbox->find(m_currentKey);
    record.onToolbar = checked;
    m_sandbox->addShortCut(record);
}

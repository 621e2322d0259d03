/*
 * Shows a list of labels as checkable buttons and lets them be picked, edited in place or loaded
 * from dropped text files. The private object holds the state: label i is shown on button i, and
 * the buttons past the last label are blank padding. Changes to the labels or the grid shape end
 * in updateButtons, which resizes the pool, rewrites the texts, places the buttons again and
 * clears every check. A caller that wants a selection must therefore call setSelected after
 * setItems, setMinimumCount or setColumnCount. In editable mode an event filter stops mouse
 * toggling and turns a double click into a line edit.
 */
#include "widgets/buttonpanel.h"

#include "util/systeminfo.h"
#include "widgets/imagebutton.h"
#include "widgets/widgetresources.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResource>
#include <QTextStream>
#include <QVBoxLayout>
#include <QtDebug>

namespace {
// Counts the non-blank lines taken from one dropped file; blank lines do not use up the allowance.
constexpr int kMaxLinesPerFile = 25;
}

class ButtonPanel::ButtonPanelPrivate : public QObject
{
public:
    explicit ButtonPanelPrivate(ButtonPanel *q) : QObject(q), q(q) {}
    // The group is a value member, so no QObject parent may be left to delete it.
    ~ButtonPanelPrivate() override { group.setParent(nullptr); }

    void setupUi();
    void updateButtons();
    void showIfUsed(int index);
    // Connected to clicked, not toggled, so checks set from code, as in setSelected and
    // updateButtons, do not emit selectionChanged.
    void onButtonClicked(bool) { emit q->selectionChanged(); }
    void onEditingFinished();
    void onFilesDropped(const QFileInfoList &files);
    bool eventFilter(QObject *watched, QEvent *event) override;
    void startEdit(QPushButton *button);

    ButtonPanel *q;
    QLabel *title = nullptr;
    ImageButton *lock = nullptr;
    QFrame *buttonFrame = nullptr;
    QGridLayout *grid = nullptr;
    QButtonGroup group;
    // In label order, and after updateButtons a multiple of columnCount long; the index of a
    // button is also the index of its label.
    QList<QPushButton *> buttons;
    int minimumCount = 16;
    int columnCount = 2;
    QStringList labels;
    bool editable = false;
    // Set together with lineEdit for the length of one edit and null otherwise; eventFilter uses
    // it to refuse a second edit meanwhile.
    QPushButton *editedButton = nullptr;
    QLineEdit *lineEdit = nullptr;
};

void ButtonPanel::ButtonPanelPrivate::setupUi()
{
    Kelm::initWidgetResources();
    if (q->objectName().isEmpty())
        q->setObjectName(QStringLiteral("button_panel"));
    q->resize(300, 320);
    q->setMinimumSize(300, 0);
    q->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Minimum);
    q->setWindowTitle(QCoreApplication::translate("button_panel", "Form"));
    auto layout = new QVBoxLayout(q);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);

    auto titleFrame = new QFrame(q);
    titleFrame->setObjectName(QStringLiteral("button_panel_label_frame"));
    titleFrame->setFrameShape(QFrame::NoFrame);
    titleFrame->setMinimumHeight(50);
    auto titleRow = new QHBoxLayout(titleFrame);
    titleRow->setContentsMargins(0, 0, 0, 0);
    // The expanding spacer takes the spare width and so pushes the title and the lock to the
    // right.
    titleRow->addItem(new QSpacerItem(0, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    title = new QLabel(titleFrame);
    title->setObjectName(QStringLiteral("button_panel_label"));
    // The title is a field name from the server: shown as it stands, never as markup.
    title->setTextFormat(Qt::PlainText);
    titleRow->addWidget(title);
    auto lockColumn = new QVBoxLayout;
    lockColumn->addItem(new QSpacerItem(20, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));
    lock = q->createLockButton(titleFrame);
    lockColumn->addWidget(lock);
    lockColumn->addItem(new QSpacerItem(20, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));
    titleRow->addLayout(lockColumn);
    layout->addWidget(titleFrame);

    buttonFrame = new QFrame(q);
    buttonFrame->setObjectName(QStringLiteral("button_panel_button_frame"));
    buttonFrame->setFrameShape(QFrame::NoFrame);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setVerticalStretch(1);
    buttonFrame->setSizePolicy(policy);
    auto buttonColumn = new QVBoxLayout(buttonFrame);
    grid = new QGridLayout;
    grid->setSpacing(1);
    buttonColumn->addLayout(grid);
    // The stretch takes the spare height, so the fixed-height rows stay together at the top.
    buttonColumn->addStretch(1);
    layout->addWidget(buttonFrame);
}

void ButtonPanel::ButtonPanelPrivate::updateButtons()
{
    const int n = labels.size();
    int total = qMax(minimumCount, n);
    // Rounds up to whole rows: 17 labels in 2 columns give (17 + 1) / 2 * 2 = 18 buttons, the last
    // one blank.
    total = (total + columnCount - 1) / columnCount * columnCount;
    while (buttons.size() < total) {
        auto button = new QPushButton(buttonFrame);
        button->setCheckable(true);
        button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        button->setFixedHeight(30);
        button->setProperty("kelm-button", QStringLiteral("metapanel"));
        // setEditable installs the filter on the buttons that exist at that time; those created
        // later get it here.
        if (editable)
            button->installEventFilter(this);
        group.addButton(button);
        buttons.append(button);
    }
    while (buttons.size() > total) {
        // Taking from the end leaves the indexes of the remaining buttons, and so their labels,
        // unchanged.
        QPushButton *button = buttons.takeLast();
        group.removeButton(button);
        delete button;
    }
    // With no labels and a minimum of 0 this is 0, but then there are no buttons and the loop
    // below does not divide by it.
    const int rows = total / columnCount;
    for (int i = 0; i < buttons.size(); ++i) {
        QPushButton *button = buttons.at(i);
        // This method runs many times over the same buttons; without the disconnect, each run
        // would add a connection and one click would emit selectionChanged several times.
        disconnect(button, nullptr, this, nullptr);
        if (i < n) {
            button->setText(labels.at(i));
            button->setCheckable(true);
            connect(button, &QPushButton::clicked, this, &ButtonPanelPrivate::onButtonClicked);
        } else {
            // A blank button is not checkable, which is how setSelected and selected tell padding
            // from values.
            button->setText(QString());
            button->setCheckable(false);
        }
        showIfUsed(i);
        // An exclusive group refuses to uncheck its checked button directly.
        const bool exclusive = group.exclusive();
        group.setExclusive(false);
        button->setChecked(false);
        group.setExclusive(exclusive);
        // Fills downwards first: with 8 rows, button 9 goes to row 9 % 8 = 1 and column 9 / 8 = 1.
        // Adding a button that is already in the grid moves it to its new cell.
        grid->addWidget(button, i % rows, i / rows);
    }
}

void ButtonPanel::ButtonPanelPrivate::showIfUsed(int index)
{
    // A blank button keeps its cell, so that panels side by side show one
    // grid, but is not drawn: a column of empty buttons reads as broken.
    // Editing adds a value by typing into a blank one, so there they show.
    QPushButton *button = buttons.at(index);
    // sizePolicy() returns a copy, so the flag takes effect only once the policy is set back.
    QSizePolicy policy = button->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    button->setSizePolicy(policy);
    button->setVisible(index < labels.size() || editable);
}

bool ButtonPanel::ButtonPanelPrivate::eventFilter(QObject *watched, QEvent *event)
{
    // The filter is installed only in editable mode. Swallowing press and release keeps a button
    // from toggling while its label can be edited.
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
        return true;
    case QEvent::KeyPress:
        if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete) {
            qDebug() << "delete button";
            event->accept();
            return true;
        }
        break;
    case QEvent::MouseButtonDblClick: {
        auto button = qobject_cast<QPushButton *>(watched);
        // The limit lets the first blank button through as the place for a new value: with 3
        // labels, buttons 0 to 3 can be edited and button 4 cannot. The title is filtered too, but
        // the cast gives null for it.
        if (button && buttons.indexOf(button) <= labels.size() && !editedButton)
            startEdit(button);
        return true;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void ButtonPanel::ButtonPanelPrivate::startEdit(QPushButton *button)
{
    // Must be set before the fallback below, since onEditingFinished returns at once without an
    // edited button and would leave this one hidden.
    editedButton = button;
    button->hide();
    lineEdit = new QLineEdit(button->text());
    lineEdit->setSizePolicy(button->sizePolicy());
    connect(lineEdit, &QLineEdit::editingFinished, this, &ButtonPanelPrivate::onEditingFinished);
    const QPair<int, int> cell = q->cellOf(button);
    // A button outside the grid has no cell to lend, so the edit ends at once with its text
    // unchanged and the button is shown again.
    if (cell.first < 0) {
        onEditingFinished();
        return;
    }
    grid->addWidget(lineEdit, cell.first, cell.second);
    lineEdit->setFocus();
}

void ButtonPanel::ButtonPanelPrivate::onEditingFinished()
{
    // Nothing to do when no edit is open.
    if (!lineEdit || !editedButton)
        return;
    // Disconnecting comes before hiding, because hiding takes the focus away and the line edit
    // could report editingFinished a second time.
    disconnect(lineEdit, nullptr, this, nullptr);
    const QString oldText = editedButton->text();
    const QString newText = lineEdit->text();
    lineEdit->hide();
    // This slot usually runs inside a signal of the line edit itself, so deletion has to wait for
    // the event loop.
    lineEdit->deleteLater();
    lineEdit = nullptr;
    const int index = buttons.indexOf(editedButton);
    editedButton->setText(newText);
    editedButton->show();
    editedButton->setChecked(false);
    editedButton = nullptr;
    if (oldText == newText) {
        updateButtons();
        return;
    }
    // An existing label is renamed or, when its text was cleared, removed: clearing B in A, B, C
    // emits itemRemoved(1) and leaves A, C. Text typed into the blank button after the last label
    // is appended.
    if (index < labels.size()) {
        if (oldText.isEmpty() || !newText.isEmpty()) {
            labels[index] = newText;
            emit q->itemChanged(index, newText);
        } else {
            labels.removeAt(index);
            emit q->itemRemoved(index);
        }
    } else if (!newText.isEmpty()) {
        labels.append(newText);
        emit q->itemAdded(newText, QPixmap());
    }
    // A removal can leave empty labels at the end, and these go too. Clearing B in A, "", B emits
    // itemRemoved(2) and then itemRemoved(1), leaving A. The size after removeLast is the index of
    // the label just removed.
    if (newText.isEmpty()) {
        while (!labels.isEmpty() && labels.last().isEmpty()) {
            labels.removeLast();
            emit q->itemRemoved(labels.size());
        }
    }
    updateButtons();
}

void ButtonPanel::ButtonPanelPrivate::onFilesDropped(const QFileInfoList &files)
{
    qDebug() << "onFilesDropped:" << files.size();
    const int before = labels.size();
    for (const QFileInfo &info : files) {
        // Folders, missing files and files that cannot be opened are skipped, and the rest are
        // still read.
        if (!info.exists() || !info.isFile())
            continue;
        QFile file(info.absoluteFilePath());
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            continue;
        QTextStream in(&file);
        QStringList lines;
        while (!in.atEnd() && lines.size() < kMaxLinesPerFile) {
            const QString line = in.readLine().trimmed();
            if (!line.isEmpty())
                lines.append(line);
        }
        for (const QString &line : lines) {
            // Checked against the growing list, so a line repeated within a file or across files
            // is added once.
            if (labels.contains(line))
                continue;
            labels.append(line);
            emit q->itemAdded(line, QPixmap());
        }
    }
    // Rebuilding clears the checks, so a drop that adds nothing leaves the selection alone.
    if (labels.size() != before)
        updateButtons();
}

ButtonPanel::ButtonPanel(QWidget *parent, Qt::WindowFlags flags)
    : FieldsPanel(parent, flags)
    , d(new ButtonPanelPrivate(this))
{
    // Builds the frame and the grid that updateButtons needs to create and place buttons.
    d->setupUi();
    const QResource style(QStringLiteral(":/widgets/style/button_panel"));
    if (style.isValid())
        setStyleSheet(QString::fromUtf8(Util::resourceData(style)));
    d->updateButtons();
}

// The private object is a QObject child of the panel and is deleted with it, so there is nothing
// to free here.
ButtonPanel::~ButtonPanel() = default;

void ButtonPanel::setTitle(const QString &title)
{
    d->title->setText(title);
}

// The pictures are ignored; this panel shows texts alone.
void ButtonPanel::setItems(const QStringList &texts, const QList<QPixmap> &)
{
    d->labels = texts;
    d->updateButtons();
}

void ButtonPanel::setSelectionMode(int mode)
{
    FieldsPanel::setSelectionMode(mode);
    // A QButtonGroup starts exclusive, so one choice at a time is the rule until another mode is
    // set here.
    d->group.setExclusive(mode == SingleSelection);
}

void ButtonPanel::setEditable(bool editable)
{
    FieldsPanel::setEditable(editable);
    d->editable = editable;
    for (int i = 0; i < d->buttons.size(); ++i)
        d->showIfUsed(i);
    // The title is filtered along with the buttons. Installing the same filter again does not make
    // it run twice, so repeated calls do no harm.
    for (QObject *object : QList<QObject *>{d->title} + QList<QObject *>(d->buttons.begin(), d->buttons.end())) {
        if (editable)
            object->installEventFilter(d);
        else
            object->removeEventFilter(d);
    }
}

// Texts that match no button are ignored. In an exclusive group the last match in button order
// wins: selecting A and C checks A, then C, which unchecks A.
void ButtonPanel::setSelected(const QStringList &texts)
{
    if (texts.size() >= 2 && selectionMode() == SingleSelection)
        qWarning() << "ButtonPanel::setSelected: setting multiple selected values for SingleSelection mode";
    for (QPushButton *button : d->buttons) {
        if (!button->isCheckable())
            continue;
        const bool on = texts.contains(button->text());
        if (on || !d->group.exclusive()) {
            button->setChecked(on);
        } else if (button->isChecked()) {
            // The group would refuse to uncheck its checked button, so exclusivity is lifted for
            // this one call.
            d->group.setExclusive(false);
            button->setChecked(false);
            d->group.setExclusive(true);
        }
    }
}

// Returns the texts in button order, not in the order they were picked.
QStringList ButtonPanel::selected() const
{
    QStringList texts;
    for (QPushButton *button : d->buttons) {
        if (button->isCheckable() && button->isChecked())
            texts.append(button->text());
    }
    return texts;
}

void ButtonPanel::setMinimumCount(int count)
{
    d->minimumCount = count;
    d->updateButtons();
}

void ButtonPanel::setColumnCount(int count)
{
    // updateButtons divides by this, so it must be at least 1.
    d->columnCount = qMax(1, count);
    d->updateButtons();
}

int ButtonPanel::count() const
{
    return d->labels.size();
}

void ButtonPanel::dropFiles(const QFileInfoList &files)
{
    d->onFilesDropped(files);
}

QList<QPushButton *> ButtonPanel::buttons() const
{
    return d->buttons;
}

QPair<int, int> ButtonPanel::cellOf(QPushButton *button) const
{
    for (int row = 0; row < d->grid->rowCount(); ++row) {
        for (int column = 0; column < d->grid->columnCount(); ++column) {
            QLayoutItem *item = d->grid->itemAtPosition(row, column);
            if (item && item->widget() == button)
                return {row, column};
        }
    }
    return {-1, -1};
}

#include "assetio/metadataupdatedialog.h"

// The editors' headers come before the assets': the assets' field numbers
// name a Kelm::CustomField too.
#include "widgets/customui/customconfiguration.h"
#include "widgets/customui/customui.h"
#include "widgets/customui/customuistackedwidget.h"
#include "widgets/customui/customuiwidget.h"

#include "assets/clip.h"
#include "browser/assetentry.h"
#include "data/customfielddata.h"
#include "data/userdata.h"
#include "session/adminserver.h"
#include "util/utilities.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QSpacerItem>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

enum Target { ClipName, Project, Tape, Scene, Take, Comment, Custom };
enum Mode { Replace = 0, Append = 1, Prepend = 2 };

QString combined(const QString &old, const QString &text, int mode)
{
    switch (mode) {
    case Append:
        return old + text;
    case Prepend:
        return text + old;
    default:
        return text;
    }
}

//! The old values in their order, then the new ones not among them: a list
//! field's values keep the order the user sees.
QStringList appendedValues(const QStringList &old, const QStringList &added)
{
    QStringList values;
    for (const QString &value : old + added) {
        if (!values.contains(value))
            values.append(value);
    }
    return values;
}

bool askWithMessageBox(const QString &question, const QString &details)
{
    QMessageBox box(QMessageBox::Question, MetaDataUpdateDialog::tr("Metadata Set"), question,
                    QMessageBox::Ok | QMessageBox::Cancel);
    box.button(QMessageBox::Ok)->setText(MetaDataUpdateDialog::tr("Set"));
    box.setInformativeText(details);
    return box.exec() == QMessageBox::Ok;
}

} // namespace

class MetaDataUpdateDialog::MetaDataUpdateDialogPrivate : public QObject
{
    Q_OBJECT

public:
    struct Row
    {
        Kelm::CustomMetaDataFieldData field;
        Target target = Custom;
        int type = QMetaType::QString;
        QCheckBox *check = nullptr;
        QLabel *name = nullptr;
        CustomUIStackedWidget *editor = nullptr;
        QLabel *mark = nullptr;
        QComboBox *mode = nullptr;
        bool edited = false;

        QList<QWidget *> widgets() const { return {check, name, editor, mark, mode}; }
        bool applies() const { return check->isChecked() && edited; }
    };

    explicit MetaDataUpdateDialogPrivate(MetaDataUpdateDialog *dialog);

    void clearRows();
    void buildRows();
    void addRow(CustomUIStackedWidget *editor, const QString &label, bool hasValueList, bool multiple, Row row);
    void applyRow(const Row &row, const AssetEntry &entry);
    QPushButton *okButton() const { return buttons->button(QDialogButtonBox::Ok); }
    QPushButton *cancelButton() const { return buttons->button(QDialogButtonBox::Cancel); }

    MetaDataUpdateDialog *q;
    QGridLayout *grid = nullptr;
    QProgressBar *progress = nullptr;
    QDialogButtonBox *buttons = nullptr;
    QList<AssetEntry> assets;
    QList<Kelm::CustomMetaDataFieldData> templateFields;
    QList<Row> rows;
    QList<AssetEntry> pending;
    int counter = 0;
    Confirmation confirmation = askWithMessageBox;

public slots:
    void onOK();
    void onCancel();
    void onDoNext();
    void enableApplyButtons();
    void onCustomFieldEdited();
    void onRowEnabled();
};

MetaDataUpdateDialog::MetaDataUpdateDialogPrivate::MetaDataUpdateDialogPrivate(MetaDataUpdateDialog *dialog)
    : QObject(dialog), q(dialog)
{
    q->resize(591, 415);
    q->setStyleSheet(QString());
    auto *layout = new QVBoxLayout(q);
    auto *scroll = new QScrollArea(q);
    scroll->setObjectName(QStringLiteral("scrollArea"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFrameShadow(QFrame::Plain);
    scroll->setWidgetResizable(true);
    auto *contents = new QWidget;
    contents->setObjectName(QStringLiteral("scrollAreaWidgetContentsForUpdateDialog"));
    auto *contentLayout = new QVBoxLayout(contents);
    contentLayout->setObjectName(QStringLiteral("verticalLayout_2"));
    contentLayout->setSpacing(0);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    grid = new QGridLayout;
    grid->setObjectName(QStringLiteral("gridLayout"));
    contentLayout->addLayout(grid);
    contentLayout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    scroll->setWidget(contents);
    layout->addWidget(scroll);
    auto *progressRow = new QHBoxLayout;
    progressRow->setObjectName(QStringLiteral("horizontalLayout_2"));
    progressRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    progress = new QProgressBar(q);
    progress->setObjectName(QStringLiteral("progressBar"));
    progress->hide();
    progressRow->addWidget(progress);
    layout->addLayout(progressRow);
    buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, q);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    okButton()->setText(tr("Set"));
    layout->addWidget(buttons);
    connect(okButton(), &QPushButton::clicked, this, &MetaDataUpdateDialogPrivate::onOK);
    connect(cancelButton(), &QPushButton::clicked, this, &MetaDataUpdateDialogPrivate::onCancel);
}

void MetaDataUpdateDialog::MetaDataUpdateDialogPrivate::clearRows()
{
    for (const Row &row : qAsConst(rows)) {
        for (QWidget *widget : row.widgets())
            delete widget;
    }
    rows.clear();
    pending.clear();
    while (QLayoutItem *item = grid->takeAt(0)) {
        if (QLayout *nested = item->layout()) {
            while (QLayoutItem *inner = nested->takeAt(0))
                delete inner;
        }
        delete item;
    }
    progress->hide();
}

void MetaDataUpdateDialog::MetaDataUpdateDialogPrivate::buildRows()
{
    grid->setSpacing(6);
    // The editors take the width the labels and mode boxes leave.
    grid->setColumnStretch(2, 1);
    struct Description
    {
        QString label;
        Target target;
        Kelm::CustomMetaDataFieldData field;
    };
    QList<Description> descriptions{{tr("Comment"), Comment, {}}};
    const bool allClips = std::all_of(assets.cbegin(), assets.cend(), [](const AssetEntry &e) { return e.clip(); });
    if (allClips) {
        descriptions.append({tr("Clip name"), ClipName, {}});
        descriptions.append({tr("Project"), Project, {}});
        descriptions.append({tr("Scene"), Scene, {}});
        descriptions.append({tr("Take"), Take, {}});
        if (Admin::Server::instance()->hasFeatures(Kelm::UpdateAllMetaDataFeature))
            descriptions.append({tr("Tape"), Tape, {}});
    }
    for (const Kelm::CustomMetaDataFieldData &field : qAsConst(templateFields))
        descriptions.append({field.name(), Custom, field});
    std::stable_sort(descriptions.begin(), descriptions.end(), [](const Description &a, const Description &b) {
        return QString::localeAwareCompare(a.label, b.label) < 0;
    });
    for (const Description &description : qAsConst(descriptions)) {
        Row row;
        row.target = description.target;
        if (description.target == Custom) {
            row.field = description.field;
            row.type = description.field.type();
            const class Kelm::CustomField custom(description.field);
            CustomUIStackedWidget *editor = CustomUI::createStackedWidget(custom, false);
            if (!editor) {
                qWarning() << "MetaDataUpdateDialog: no editor for the field" << description.label;
                continue;
            }
            addRow(editor, description.label, !description.field.allowedValues().values().isEmpty(),
                   description.field.multiSelect(), row);
        } else {
            addRow(CustomUI::createStackedWidget(QMetaType::QString), description.label, false, true, row);
        }
    }
}

void MetaDataUpdateDialog::MetaDataUpdateDialogPrivate::addRow(CustomUIStackedWidget *editor, const QString &label,
                                                              bool hasValueList, bool multiple, Row row)
{
    const int line = rows.size();
    const bool text = row.type == QMetaType::QString;
    const bool tall = row.type == QMetaType::QVariantMap;
    const Qt::Alignment alignment = Qt::AlignLeft | (tall ? Qt::AlignTop : Qt::AlignVCenter);
    editor->setValue(QVariant());
    editor->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    editor->setSizePolicy(QSizePolicy::Minimum, tall ? QSizePolicy::MinimumExpanding : QSizePolicy::Minimum);
    editor->setMinimumHeight(16);
    // Blanks typed at either end are part of what is appended or prepended.
    if (text && editor->widget())
        editor->widget()->setTrimmed(false);
    row.editor = editor;
    row.check = new QCheckBox;
    row.name = new QLabel(QStringLiteral("%1:").arg(label));
    row.name->setWordWrap(true);
    row.name->setMinimumHeight(24);
    row.name->setAlignment(alignment);
    row.mark = new QLabel;
    row.mark->setWordWrap(true);
    row.mark->setAlignment(alignment);
    if (text) {
        row.mode = new QComboBox;
        row.mode->addItem(tr("Replace"), Replace);
        if (!hasValueList || multiple)
            row.mode->addItem(tr("Append"), Append);
        if (!hasValueList)
            row.mode->addItem(tr("Prepend"), Prepend);
    }
    int column = 0;
    for (QWidget *widget : row.widgets()) {
        if (widget)
            grid->addWidget(widget, line, column);
        ++column;
    }
    row.check->setChecked(false);
    for (QWidget *widget : {static_cast<QWidget *>(row.name), static_cast<QWidget *>(row.editor),
                            static_cast<QWidget *>(row.mark), static_cast<QWidget *>(row.mode)}) {
        if (widget)
            widget->setEnabled(false);
    }
    rows.append(row);
    connect(editor, &CustomUIStackedWidget::valueChanged, this, &MetaDataUpdateDialogPrivate::onCustomFieldEdited);
    connect(row.check, &QCheckBox::clicked, this, &MetaDataUpdateDialogPrivate::onRowEnabled);
}

void MetaDataUpdateDialog::MetaDataUpdateDialogPrivate::onRowEnabled()
{
    for (const Row &row : qAsConst(rows)) {
        if (row.check != sender())
            continue;
        const bool on = row.check->isChecked();
        for (QWidget *widget : {static_cast<QWidget *>(row.name), static_cast<QWidget *>(row.editor),
                                static_cast<QWidget *>(row.mark), static_cast<QWidget *>(row.mode)}) {
            if (widget)
                widget->setEnabled(on);
        }
    }
    enableApplyButtons();
}

void MetaDataUpdateDialog::MetaDataUpdateDialogPrivate::onCustomFieldEdited()
{
    for (Row &row : rows) {
        if (row.editor != sender())
            continue;
        row.edited = true;
        row.mark->setText(QStringLiteral("*"));
    }
    enableApplyButtons();
}

void MetaDataUpdateDialog::MetaDataUpdateDialogPrivate::enableApplyButtons()
{
    okButton()->setEnabled(true);
    cancelButton()->setEnabled(true);
    cancelButton()->setText(tr("Cancel"));
}

void MetaDataUpdateDialog::MetaDataUpdateDialogPrivate::onOK()
{
    pending.clear();
    QStringList lines;
    for (const Row &row : qAsConst(rows)) {
        if (row.applies())
            lines.append(QStringLiteral("%1\t%2").arg(row.name->text(), row.editor->text()));
    }
    if (lines.isEmpty())
        return;
    pending = assets;
    const QString question =
        tr("Set the following metadata values on %n asset(s)?", "%n is the number of assets (0 or more)", assets.size());
    if (!confirmation(question, lines.join(QStringLiteral("<br>")))) {
        pending.clear();
        return;
    }
    okButton()->setEnabled(false);
    cancelButton()->setEnabled(true);
    cancelButton()->setText(tr("Cancel"));
    progress->setFormat(tr("Set %v of %m"));
    progress->setMinimum(0);
    progress->setValue(0);
    progress->setMaximum(pending.size());
    progress->show();
    counter = 0;
    QTimer::singleShot(0, this, &MetaDataUpdateDialogPrivate::onDoNext);
}

void MetaDataUpdateDialog::MetaDataUpdateDialogPrivate::onDoNext()
{
    if (pending.isEmpty()) {
        okButton()->setEnabled(false);
        cancelButton()->setEnabled(true);
        cancelButton()->setText(tr("Done"));
        progress->hide();
        return;
    }
    ++counter;
    const AssetEntry entry = pending.takeFirst();
    qDebug() << "updating" << entry.name();
    for (const Row &row : qAsConst(rows)) {
        if (row.applies())
            applyRow(row, entry);
    }
    progress->setValue(progress->value() + 1);
    qDebug() << "progress:" << progress->value() << "of" << progress->maximum();
    QTimer::singleShot(10, this, &MetaDataUpdateDialogPrivate::onDoNext);
}

void MetaDataUpdateDialog::MetaDataUpdateDialogPrivate::applyRow(const Row &row, const AssetEntry &entry)
{
    const QVariant value = row.editor->value();
    qDebug() << "  updating" << row.name->text() << row.editor->text() << "raw:" << value;
    const bool text = row.type == QMetaType::QString;
    const QString newText = text ? Util::expandCounter(value.toString(), counter) : QString();
    const int mode = text && row.mode ? row.mode->currentData().toInt() : Replace;
    const Kelm::AssetPtr asset = entry.asset();
    const Kelm::ClipPtr clip = entry.clip();
    switch (row.target) {
    case Custom: {
        if (!row.field.hasID() || !asset || !asset->assetData())
            return;
        const QString key = row.field.dbKey();
        const QVariant old = asset->assetData()->customValue(key);
        if (!text) {
            asset->setCustomValue(key, value, 0);
        } else if (!row.field.allowedValues().values().isEmpty()) {
            const QStringList added = value.toStringList();
            asset->setCustomValue(key, mode == Append ? appendedValues(old.toStringList(), added) : added, 0);
        } else {
            asset->setCustomValue(key, combined(old.toString(), newText, mode), 0);
        }
        return;
    }
    case Comment:
        if (asset && asset->assetData())
            asset->setComment(combined(asset->assetData()->comment(), newText, mode), 0);
        return;
    case ClipName:
        if (clip)
            clip->setName(combined(clip->displayName(0), newText, mode), 0);
        return;
    case Project:
        if (clip)
            clip->setProject(combined(clip->captureData().project(), newText, mode), 0);
        return;
    case Tape:
        if (clip)
            clip->setTape(combined(clip->captureData().tape(), newText, mode), 0);
        return;
    case Scene:
        if (clip)
            clip->setScene(combined(clip->clipData().metadata().scene(), newText, mode), 0);
        return;
    case Take:
        if (clip)
            clip->setTake(combined(clip->clipData().metadata().take(), newText, mode), 0);
        return;
    }
}

void MetaDataUpdateDialog::MetaDataUpdateDialogPrivate::onCancel()
{
    qDebug() << "Cancel";
    if (!pending.isEmpty()) {
        pending.clear();
        QTimer::singleShot(10, this, &MetaDataUpdateDialogPrivate::onDoNext);
        return;
    }
    q->accept();
}

MetaDataUpdateDialog::MetaDataUpdateDialog(QWidget *parent, Qt::WindowFlags flags)
    : QDialog(parent, flags), d(new MetaDataUpdateDialogPrivate(this))
{
    adjustSize();
    setWindowTitle(tr("Metadata Update"));
}

MetaDataUpdateDialog::~MetaDataUpdateDialog() = default;

void MetaDataUpdateDialog::setAssets(const QList<AssetEntry> &assets)
{
    d->assets.clear();
    QSet<int> seen;
    for (const AssetEntry &entry : assets) {
        const Kelm::AssetPtr asset = entry.asset();
        const int id = asset && asset->assetData() ? asset->assetData()->assetID() : 0;
        if (id > 0) {
            if (seen.contains(id))
                continue;
            seen.insert(id);
        }
        d->assets.append(entry);
    }
    const Kelm::CustomConfiguration current = CustomUI::instance()->currentTemplate();
    d->templateFields = current.isValid() ? current.fieldsExtending(0) : QList<Kelm::CustomMetaDataFieldData>();
    d->clearRows();
    d->buildRows();
    resize(450, 400);
}

void MetaDataUpdateDialog::setConfirmation(Confirmation confirmation)
{
    d->confirmation = confirmation ? std::move(confirmation) : Confirmation(askWithMessageBox);
}

void MetaDataUpdateDialog::keyPressEvent(QKeyEvent *event)
{
    // Return commits an editor's text; it must not close the dialog or start a run.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        return;
    QDialog::keyPressEvent(event);
}

#include "metadataupdatedialog.moc"

#include "assetio/metadataupdatedialog.h"

// The editors' headers come before the assets': the assets' field numbers
// name a Kelm::CustomField too.
#include "widgets/customui/customconfiguration.h"
#include "widgets/customui/customui.h"
#include "widgets/customui/customuistackedwidget.h"
#include "widgets/customui/customuiwidget.h"

#include "assets/assetwriteback.h"
#include "assets/clip.h"
#include "browser/assetentry.h"
#include "data/customfielddata.h"
#include "data/userdata.h"
#include "session/adminserver.h"
#include "util/backgroundwork.h"
#include "util/stoprequest.h"
#include "util/usernotices.h"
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
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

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

//! One row's change of one asset, as the row's widgets gave it when the asset's
//! turn came.
struct RowChange
{
    Target target = Custom;
    Kelm::CustomMetaDataFieldData field;
    bool text = false;
    QVariant value;
    QString newText;
    int mode = Replace;
};

//! What became of one asset's writes.
struct AssetOutcome
{
    enum Fate { Untouched, Stored, Refused, Unsent };
    Fate fate = Untouched;
    //! The server's reason, for a refusal.
    QString reason;
};

void writeChanges(const QList<RowChange> &changes, const AssetEntry &entry);

//! Writes the changes to the entry's live objects and sends them to the
//! metadata service before it returns, telling what the server did with them:
//! run on a worker thread, where every send of the asset is made.
AssetOutcome applyChanges(const QList<RowChange> &changes, const AssetEntry &entry)
{
    using namespace Kelm::AssetWriteBack;
    const int refusedBefore = refusalCount();
    const int failedBefore = failureCount();
    writeChanges(changes, entry);
    const Kelm::AssetPtr asset = entry.asset();
    const Kelm::ClipPtr clip = entry.clip();
    // A clip's own fields (name, scene, ...) would wait for the register's next
    // pass: sent now, so that the run knows whether the server holds them. A
    // server that failed a send above (with the client's retries) is not asked
    // again: the edits stay marked for the next pass.
    if (asset && !Util::stopRequested() && failureCount() == failedBefore)
        asset->updateNow();
    AssetOutcome outcome;
    if (refusalCount() > refusedBefore) {
        outcome.fate = AssetOutcome::Refused;
        outcome.reason = lastRefusal();
    } else if (clip ? clip->hasUnsentEdits() : failureCount() > failedBefore) {
        outcome.fate = AssetOutcome::Unsent;
    } else {
        outcome.fate = AssetOutcome::Stored;
    }
    return outcome;
}

void writeChanges(const QList<RowChange> &changes, const AssetEntry &entry)
{
    const Kelm::AssetPtr asset = entry.asset();
    const Kelm::ClipPtr clip = entry.clip();
    for (const RowChange &change : changes) {
        const int mode = change.mode;
        const QString &newText = change.newText;
        switch (change.target) {
        case Custom: {
            if (!change.field.hasID() || !asset || !asset->assetData())
                break;
            const QString key = change.field.dbKey();
            const QVariant old = asset->assetData()->customValue(key);
            if (!change.text) {
                asset->setCustomValue(key, change.value, 0);
            } else if (!change.field.allowedValues().values().isEmpty()) {
                const QStringList added = change.value.toStringList();
                asset->setCustomValue(key, mode == Append ? appendedValues(old.toStringList(), added) : added, 0);
            } else {
                asset->setCustomValue(key, combined(old.toString(), newText, mode), 0);
            }
            break;
        }
        case Comment:
            if (asset && asset->assetData())
                asset->setComment(combined(asset->assetData()->comment(), newText, mode), 0);
            break;
        case ClipName:
            if (clip)
                clip->setName(combined(clip->displayName(0), newText, mode), 0);
            break;
        case Project:
            if (clip)
                clip->setProject(combined(clip->captureData().project(), newText, mode), 0);
            break;
        case Tape:
            if (clip)
                clip->setTape(combined(clip->captureData().tape(), newText, mode), 0);
            break;
        case Scene:
            if (clip)
                clip->setScene(combined(clip->clipData().metadata().scene(), newText, mode), 0);
            break;
        case Take:
            if (clip)
                clip->setTake(combined(clip->clipData().metadata().take(), newText, mode), 0);
            break;
        }
    }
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
    //! The dialog's width that shows every row whole, a scroll bar beside them.
    int widthForRows() const;
    RowChange changeOf(const Row &row) const;
    void endAsset();
    QPushButton *okButton() const { return buttons->button(QDialogButtonBox::Ok); }
    QPushButton *cancelButton() const { return buttons->button(QDialogButtonBox::Cancel); }

    MetaDataUpdateDialog *q;
    QGridLayout *grid = nullptr;
    QScrollArea *scroll = nullptr;
    QProgressBar *progress = nullptr;
    QDialogButtonBox *buttons = nullptr;
    QList<AssetEntry> assets;
    QList<Kelm::CustomMetaDataFieldData> templateFields;
    QList<Row> rows;
    QList<AssetEntry> pending;
    int counter = 0;
    //! Tells how the last run went, in the dialog itself.
    QLabel *outcome = nullptr;
    //! The outcome of the asset being written.
    std::shared_ptr<AssetOutcome> writing;
    //! The run's tally.
    int stored = 0;
    int refused = 0;
    int unsent = 0;
    QString refusal;
    void showOutcome();
    //! From Set to Done: one run at a time, so that two never take the same
    //! assets nor abandon each other's writes.
    bool running = false;
    bool editedDuringRun = false;
    //! The rows as the user confirmed them at Set: an edit made during the run
    //! waits for the next Set.
    QList<RowChange> confirmed;
    //! Writes one asset's changes at a time.
    Util::BackgroundWork *writer = nullptr;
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
    scroll = new QScrollArea(q);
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
    outcome = new QLabel(q);
    outcome->setObjectName(QStringLiteral("label_outcome"));
    outcome->setWordWrap(true);
    outcome->setTextFormat(Qt::PlainText);
    outcome->hide();
    layout->addWidget(outcome);
    buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, q);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    okButton()->setText(tr("Set"));
    layout->addWidget(buttons);
    connect(okButton(), &QPushButton::clicked, this, &MetaDataUpdateDialogPrivate::onOK);
    connect(cancelButton(), &QPushButton::clicked, this, &MetaDataUpdateDialogPrivate::onCancel);
    writer = new Util::BackgroundWork(this);
    connect(writer, &Util::BackgroundWork::finished, this, &MetaDataUpdateDialogPrivate::endAsset);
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
    // A label wraps only when it is long: the short ones ("Clip name:") keep
    // to one line.
    int labelWidth = 0;
    for (const Row &row : qAsConst(rows))
        labelWidth = qMax(labelWidth, row.name->fontMetrics().horizontalAdvance(row.name->text()));
    grid->setColumnMinimumWidth(1, qMin(labelWidth, 20 * q->fontMetrics().averageCharWidth()));
}

int MetaDataUpdateDialog::MetaDataUpdateDialogPrivate::widthForRows() const
{
    const QWidget *contents = scroll->widget();
    const QMargins margins = q->layout()->contentsMargins();
    return contents->sizeHint().width() + 2 * scroll->frameWidth()
           + scroll->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scroll) + margins.left()
           + margins.right();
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
    // A form: every value's field shows, empty or not, ticked or not.
    editor->setEditorShown(true);
    // The editors share the width the other columns leave: a long value must
    // not widen its row and push the mode boxes out of sight.
    editor->setSizePolicy(QSizePolicy::Ignored, tall ? QSizePolicy::MinimumExpanding : QSizePolicy::Minimum);
    editor->setMinimumWidth(16 * q->fontMetrics().averageCharWidth());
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
    if (running) {
        // Set comes back once the run under way is done.
        editedDuringRun = true;
        return;
    }
    okButton()->setEnabled(true);
    cancelButton()->setEnabled(true);
    cancelButton()->setText(tr("Cancel"));
}

void MetaDataUpdateDialog::MetaDataUpdateDialogPrivate::onOK()
{
    if (running)
        return;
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
    running = true;
    editedDuringRun = false;
    confirmed.clear();
    for (const Row &row : qAsConst(rows)) {
        if (row.applies())
            confirmed.append(changeOf(row));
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
    stored = refused = unsent = 0;
    refusal.clear();
    outcome->hide();
    QTimer::singleShot(0, this, &MetaDataUpdateDialogPrivate::onDoNext);
}

void MetaDataUpdateDialog::MetaDataUpdateDialogPrivate::onDoNext()
{
    if (pending.isEmpty()) {
        running = false;
        progress->hide();
        showOutcome();
        if (editedDuringRun) {
            editedDuringRun = false;
            enableApplyButtons();
            return;
        }
        okButton()->setEnabled(false);
        cancelButton()->setEnabled(true);
        // "Done" says that the server stored what was set on every asset: a
        // run cut short by Cancel left some unchanged.
        cancelButton()->setText(stored > 0 && stored == progress->maximum() ? tr("Done") : tr("Close"));
        return;
    }
    ++counter;
    const AssetEntry entry = pending.takeFirst();
    qDebug() << "updating" << entry.name();
    // The rows confirmed at Set, numbered for this asset; the live objects send
    // what they are given before they return, so the writing is done on a worker.
    QList<RowChange> changes = confirmed;
    for (RowChange &change : changes) {
        if (change.text)
            change.newText = Util::expandCounter(change.value.toString(), counter);
    }
    // Shared with the worker: a run cancelled with the dialog may end after it.
    auto result = std::make_shared<AssetOutcome>();
    writing = result;
    writer->start([changes, entry, result] {
        // The dialog tells the run's refusals itself, in front; a notice of the
        // same writes on top of it would tell them twice.
        Util::UserNotices::ToldByCaller toldHere;
        *result = applyChanges(changes, entry);
    });
}

void MetaDataUpdateDialog::MetaDataUpdateDialogPrivate::showOutcome()
{
    const int total = progress->maximum();
    QStringList lines;
    lines.append(tr("Stored on %1 of %2 asset(s).").arg(stored).arg(total));
    if (refused > 0)
        lines.append(tr("The server refused the changes of %n asset(s): %1", nullptr, refused).arg(refusal));
    if (unsent > 0)
        lines.append(tr("%n asset(s) not stored yet: their changes are kept and sent again when the server answers.",
                        nullptr, unsent));
    const int reached = stored + refused + unsent;
    if (reached < total)
        lines.append(tr("Cancelled: %n asset(s) not changed.", nullptr, total - reached));
    outcome->setText(lines.join(QLatin1Char('\n')));
    outcome->setStyleSheet(refused + unsent > 0 ? QStringLiteral("QLabel { color: rgb(200, 60, 40); }") : QString());
    outcome->show();
}

void MetaDataUpdateDialog::MetaDataUpdateDialogPrivate::endAsset()
{
    if (writing) {
        switch (writing->fate) {
        case AssetOutcome::Stored:
            ++stored;
            break;
        case AssetOutcome::Refused:
            ++refused;
            if (refusal.isEmpty())
                refusal = writing->reason;
            break;
        case AssetOutcome::Unsent:
            ++unsent;
            break;
        case AssetOutcome::Untouched:
            break;
        }
        writing.reset();
    }
    progress->setValue(progress->value() + 1);
    qDebug() << "progress:" << progress->value() << "of" << progress->maximum();
    QTimer::singleShot(10, this, &MetaDataUpdateDialogPrivate::onDoNext);
}

RowChange MetaDataUpdateDialog::MetaDataUpdateDialogPrivate::changeOf(const Row &row) const
{
    RowChange change;
    change.value = row.editor->value();
    qDebug() << "  updating" << row.name->text() << row.editor->text() << "raw:" << change.value;
    change.text = row.type == QMetaType::QString;
    change.newText = change.text ? Util::expandCounter(change.value.toString(), counter) : QString();
    change.mode = change.text && row.mode ? row.mode->currentData().toInt() : Replace;
    change.target = row.target;
    change.field = row.field;
    return change;
}

void MetaDataUpdateDialog::MetaDataUpdateDialogPrivate::onCancel()
{
    qDebug() << "Cancel";
    if (!pending.isEmpty() || writer->isRunning()) {
        pending.clear();
        // The asset being written is finished first: its values are set, and
        // what its sends could not deliver at once stays marked for the next
        // write-back. Its end runs the last tick.
        if (writer->isRunning())
            writer->requestStop();
        else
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

MetaDataUpdateDialog::~MetaDataUpdateDialog()
{
    // An asset being written is finished on its own; the rest are not started.
    d->writer->cancel();
}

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
    // Wide enough that no row is cut off or needs a sideways scroll.
    resize(qMax(450, d->widthForRows()), 400);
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

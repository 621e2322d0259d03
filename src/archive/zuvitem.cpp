/*
 * Shows one restore job as a header row with name, start button and progress, above a folding
 * panel with start time, target and location. Edits go from the widgets into the job, and the
 * job's signals bring name, state and progress back. The target box is filled from the media space
 * server, and the chosen target decides the RestoreLocation rules by which a folder is checked,
 * completed and shown. A job set before any target is known is kept and shown once the list
 * arrives. Two flags, showing and naming, keep the two directions from feeding each other.
 */
#include "archive/zuvitem.h"

#include "archive/restorelocation.h"
#include "archive/mediaspacestore.h"
#include "archive/storageserver.h"
#include "archive/zuvitemheader.h"
#include "data/storagekind.h"
#include "data/userdata.h"
#include "util/settings.h"
#include "util/systeminfo.h"
#include "widgets/imagebutton.h"
#include "widgets/widgetresources.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDebug>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QTextDocument>
#include <QTimeEdit>

namespace Zuv {

namespace {

// Kept as item data in the location box. An item without data reads as 0, which matches neither
// value, and currentLocation() then gives an empty location.
enum LocationChoice { UserLocation = 1, DefaultLocation = 2 };

// A resource path that cannot be found gives a null pixmap and no error, so a mistyped name shows
// only as a missing picture.
QPixmap pixmap(const char *path)
{
    Kelm::initWidgetResources();
    return QPixmap(QString::fromLatin1(path));
}

} // namespace

// Holds the widgets and all the logic of the item. It is a QObject child of the item, so it is
// deleted with it, and it is the context of the connections, which end when it goes. Without a
// Q_OBJECT macro here, tr() looks texts up under QObject's translation context.
class ZuvItem::ZuvItemPrivate : public QObject
{
public:
    ZuvItemPrivate(ZuvItem *item, Storage::Server *server)
        : QObject(item), q(item), spaces(server ? server : Storage::Server::instance()),
          user(Kelm::UserData::current().username()), host(SystemInfo::instance()->hostName().toUpper())
    {
    }

    // Only creates and arranges the widgets. No signal is connected yet, so the starting values
    // set here reach no handler.
    void setupUi()
    {
        q->setObjectName(QStringLiteral("ZuvItem"));
        q->resize(523, 280);
        q->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
        q->setMaximumHeight(280);
        auto *outer = new QVBoxLayout(q);
        outer->setObjectName(QStringLiteral("verticalLayout_2"));
        outer->setSpacing(0);
        outer->setContentsMargins(0, 0, 0, 0);

        header = new ZuvItemHeader(q);
        header->setObjectName(QStringLiteral("header_frame"));
        header->setMaximumHeight(40);
        auto *headerLayout = new QHBoxLayout(header);
        headerLayout->setObjectName(QStringLiteral("horizontalLayout"));
        headerLayout->setSpacing(2);
        headerLayout->setContentsMargins(9, 5, 9, 5);
        icon = new QLabel(header);
        icon->setObjectName(QStringLiteral("header_icon"));
        icon->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
        icon->setLineWidth(0);
        headerLayout->addWidget(icon);
        headerLayout->addSpacerItem(new QSpacerItem(10, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
        name = new QLineEdit(header);
        name->setObjectName(QStringLiteral("zuv_job_name"));
        QSizePolicy namePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Preferred);
        namePolicy.setVerticalStretch(1);
        name->setSizePolicy(namePolicy);
        name->setAutoFillBackground(false);
        name->setProperty("lineWidth", 0);
        headerLayout->addWidget(name);
        start = new ImageButton(header);
        start->setObjectName(QStringLiteral("start_button"));
        start->setImage(pixmap(":/zuv/buttons/start"));
        start->setPressedImage(pixmap(":/zuv/buttons/start_on"));
        start->setHoverImage(pixmap(":/zuv/buttons/start_hover"));
        start->setDisabledImage(pixmap(":/zuv/buttons/start_disabled"));
        headerLayout->addWidget(start);
        headerLayout->addSpacerItem(new QSpacerItem(10, 20, QSizePolicy::Maximum, QSizePolicy::Minimum));
        progress = new QProgressBar(header);
        progress->setObjectName(QStringLiteral("progressBar"));
        progress->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Maximum);
        progress->setMinimumWidth(100);
        progress->setMaximumHeight(15);
        progress->setValue(0);
        progress->setTextVisible(true);
        progress->setInvertedAppearance(false);
        headerLayout->addWidget(progress);
        settings = new ImageButton(header);
        settings->setObjectName(QStringLiteral("settings_button"));
        settings->setCheckable(true);
        settings->setChecked(true);
        settings->setImage(pixmap(":/icons/cogs"));
        settings->setPressedImage(pixmap(":/icons/cogs_on"));
        settings->setHoverImage(pixmap(":/icons/cogs_hover"));
        headerLayout->addWidget(settings);
        outer->addWidget(header);

        details = new QFrame(q);
        details->setObjectName(QStringLiteral("details_frame"));
        details->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        details->setFrameShape(QFrame::StyledPanel);
        details->setFrameShadow(QFrame::Raised);
        auto *detailsLayout = new QVBoxLayout(details);
        detailsLayout->setObjectName(QStringLiteral("verticalLayout"));
        detailsLayout->setContentsMargins(0, 0, 0, 0);
        auto *sub = new QWidget(details);
        sub->setObjectName(QStringLiteral("details_subwidget"));
        auto *form = new QFormLayout(sub);
        form->setObjectName(QStringLiteral("formLayout"));
        const auto rowLabel = [sub](const char *objectName, const QString &text) {
            auto *label = new QLabel(text, sub);
            label->setObjectName(QString::fromLatin1(objectName));
            label->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
            return label;
        };
        // Made without a parent: addRow() hands the layout to the form, which then owns it. The
        // location row below works the same way.
        auto *timeRow = new QHBoxLayout;
        timeRow->setObjectName(QStringLiteral("horizontalLayout_3"));
        date = new QDateEdit(sub);
        date->setObjectName(QStringLiteral("restore_date"));
        date->setEnabled(false);
        date->setCalendarPopup(true);
        time = new QTimeEdit(sub);
        time->setObjectName(QStringLiteral("restore_time"));
        time->setEnabled(false);
        now = new QCheckBox(tr("Now"), sub);
        now->setObjectName(QStringLiteral("restore_now"));
        now->setLayoutDirection(Qt::RightToLeft);
        // Matches the disabled date and time fields above; whoever changes one starting value must
        // change the other.
        now->setChecked(true);
        timeRow->addWidget(date);
        timeRow->addWidget(time);
        timeRow->addWidget(now);
        form->addRow(rowLabel("label_9", tr("Restore Time:")), timeRow);
        target = new QComboBox(sub);
        target->setObjectName(QStringLiteral("restore_target"));
        target->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Fixed);
        form->addRow(rowLabel("label_10", tr("Restore To:")), target);
        auto *locationRow = new QHBoxLayout;
        locationRow->setObjectName(QStringLiteral("horizontalLayout_2"));
        choice = new QComboBox(sub);
        choice->setObjectName(QStringLiteral("restore_location_combo"));
        location = new QLineEdit(sub);
        location->setObjectName(QStringLiteral("restore_location_text"));
        locationRow->addWidget(choice);
        locationRow->addWidget(location);
        form->addRow(rowLabel("label_11", tr("Location:")), locationRow);
        link = new QCheckBox(tr("Link partially restored clips to original master clips"), sub);
        link->setObjectName(QStringLiteral("link_to_source"));
        form->addRow(link);
        detailsLayout->addWidget(sub);
        outer->addWidget(details);
    }

    // Fills the widgets before connecting them, so that the first targets and the current time do
    // not pass through the edit handlers.
    void build()
    {
        setupUi();
        progress->setMinimum(0);
        // The style sheet cannot reach the progress bar's text colour.
        QPalette palette = progress->palette();
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            palette.setColor(group, QPalette::Text, QColor(119, 119, 139));
        progress->setPalette(palette);
        target->clear();
        initRestoreTargets();
        time->setTime(QTime::currentTime());
        date->setDate(QDate::currentDate());

        // activated, textEdited and clicked fire for user actions only, so code that sets a combo
        // box or the location text must call the handler itself. dateTimeChanged and stateChanged
        // also fire when code sets a value, which is why their handlers test showing.
        connect(header, &ZuvItemHeader::clicked, q, &ZuvItem::headerClicked);
        connect(name, &QLineEdit::textEdited, this, [this](const QString &t) { onJobNameEdited(t); });
        connect(name, &QLineEdit::editingFinished, this, [this] { onJobNameEditingFinished(); });
        connect(date, &QDateTimeEdit::dateTimeChanged, this, [this] { onDateTimeChanged(); });
        connect(time, &QDateTimeEdit::dateTimeChanged, this, [this] { onDateTimeChanged(); });
        connect(now, &QCheckBox::stateChanged, this, [this](int s) { onRestoreNowChanged(s); });
        connect(target, QOverload<int>::of(&QComboBox::activated), this, [this] { onRestoreTargetChanged(); });
        connect(choice, QOverload<int>::of(&QComboBox::activated), this,
                [this](int i) { onRestoreLocationChoiceChanged(i); });
        connect(location, &QLineEdit::textEdited, this, [this](const QString &t) { onRestoreLocationTextEdited(t); });
        connect(start, &QPushButton::clicked, this, [this] { onStartZuvJob(); });
        connect(settings, &QPushButton::clicked, this, [this](bool b) { onSettingsClicked(b); });
        connect(link, &QCheckBox::stateChanged, this, [this] { onLinkToSourceChanged(); });
        // Starts the item grey and folded, which undoes the checked state that setupUi() gave the
        // settings button.
        setActive(false);
        // The first call for media spaces may have returned an empty list while a fetch was
        // queued. Its end is reported through the event loop, so connecting this late misses
        // nothing.
        connect(spaces, &Storage::Server::mediaSpacesChanged, this, [this] { onMediaSpacesChanged(); });
    }

    // Offers only spaces of the one storage kind that are writable and not removed. The full list
    // is kept as well, since currentTarget() looks the chosen uuid up in it.
    void initRestoreTargets()
    {
        mediaSpaces = spaces->mediaSpaces();
        for (const Kelm::MediaSpaceData &space : mediaSpaces) {
            if (space.mountType() == Kelm::QuillmereStorage && !space.readonly() && !space.isRemoved())
                target->addItem(space.name(), space.uuid().toString());
        }
    }

    // Gives a default-constructed space when nothing is selected or the uuid is not in the kept
    // list; an empty uuid matches no space.
    Kelm::MediaSpaceData currentTarget() const
    {
        const QString uuid = target->currentData().toString();
        for (const Kelm::MediaSpaceData &space : mediaSpaces) {
            if (!uuid.isEmpty() && space.uuid().toString() == uuid)
                return space;
        }
        return {};
    }

    // Built anew on each call, so the rules follow the target box at once and no stale copy has to
    // be refreshed.
    RestoreLocation rules() const
    {
        const Kelm::MediaSpaceData space = currentTarget();
        return RestoreLocation(space.projectType(), Storage::MediaSpaceStore::shareName(space), user, host);
    }

    // The order matters: a box that was empty selects the first item added to it, so the default
    // folder is preselected where the type offers one. Otherwise "Other" is the single entry and
    // the box is hidden. The label names the workstation for AvidStyle and the user for the other
    // types.
    void fillChoices()
    {
        const RestoreLocation r = rules();
        const int type = currentTarget().projectType();
        choice->clear();
        if (r.offersDefault()) {
            choice->addItem(tr("%1's MXF Directory").arg(type == RestoreLocation::AvidStyle ? host : user),
                            int(DefaultLocation));
        }
        choice->addItem(tr("Other"), int(UserLocation));
        choice->setVisible(r.offersDefault());
    }

    // Where no default is offered the answer is the user location, whatever the box holds.
    int currentChoice() const
    {
        return rules().offersDefault() ? choice->currentData().toInt() : int(UserLocation);
    }

    // The full location as the job stores it, while the text field shows it without the prefix. A
    // typed folder is first completed and then prefixed; the default location comes from the rules
    // and ignores the text.
    QString currentLocation() const
    {
        const RestoreLocation r = rules();
        switch (currentChoice()) {
        case UserLocation:
            return r.addPrefix(r.complete(location->text().trimmed()));
        case DefaultLocation:
            return r.defaultLocation();
        default:
            return {};
        }
    }

    //! The job keeps no location that would leave its target.
    void storeLocation(const QString &full)
    {
        // A refused location is replaced by an empty one, so the job does not go on with the
        // previous folder. setJob() later reads empty as the default location where the target
        // offers one.
        if (!job->setRestoreLocation(full, true))
            job->setRestoreLocation(QString(), true);
    }

    void onMediaSpacesChanged()
    {
        // Once targets are listed, later fetches leave the box alone and the user's selection
        // stays put.
        if (target->count() > 0)
            return;
        // Asking the server from within its own signal does not start a fetch in a loop: after a
        // failure its fetch time is set 290000 ms back, which leaves 10000 of the 300000 ms before
        // the next try.
        initRestoreTargets();
        // Runs the whole display again, since the earlier setJob() stopped at the empty target
        // box.
        setJob(job);
    }

    void onSettingsClicked(bool b)
    {
        settings->setChecked(b);
        details->setVisible(b);
        // The item emits the same signal as for a click on the header, so listeners treat both
        // alike.
        emit q->headerClicked();
    }

    void onJobNameEdited(const QString &text)
    {
        if (showing || !job)
            return;
        // Keeps the job's nameChanged from writing the text back into the field while the user
        // types, which would move the cursor to the end.
        naming = true;
        job->setName(text, false);
        naming = false;
    }

    void onJobNameEditingFinished()
    {
        if (showing || !job || !name->isVisible())
            return;
        // Needed for the emptying below: its nameChanged would otherwise clear the field before
        // the typed name is read from it.
        naming = true;
        // Emptied first so that the job always counts as changed and is sent.
        job->setName(QString(), false);
        job->setName(name->text().trimmed(), true);
        naming = false;
    }

    // A null date stands for "now", and setJob() reads it back the same way. With the box
    // unchecked, date and time are joined as local time.
    QDateTime chosenStart() const
    {
        return now->isChecked() ? QDateTime() : QDateTime(date->date(), time->time(), Qt::LocalTime);
    }

    void onDateTimeChanged()
    {
        if (showing || !job || !job->isEditable())
            return;
        job->setStartDateTime(chosenStart(), true);
    }

    void onRestoreNowChanged(int state)
    {
        // While a job is being shown, the enabling of both fields is left to onJobStateChanged(),
        // which setJob() calls at its end.
        if (showing)
            return;
        date->setEnabled(state != Qt::Checked);
        time->setEnabled(state != Qt::Checked);
        if (job)
            job->setStartDateTime(chosenStart(), true);
    }

    void onRestoreTargetChanged()
    {
        if (showing || !job)
            return;
        qDebug() << "onRestoreTargetChanged";
        job->setRestoreTarget(target->currentText(), true);
        // The old folder belongs to the previous target. It must go before the last call here,
        // which would otherwise complete it under the new target's rules and store it.
        location->clear();
        fillChoices();
        onRestoreLocationChoiceChanged(choice->currentIndex());
    }

    // Brings text field and job in line with the selected choice. It runs for user choices, after
    // a target change and from setJob(), so it does not test showing. Switching from the default
    // to "Other" leaves the default folder in the field as a starting point for editing.
    void onRestoreLocationChoiceChanged(int i)
    {
        qDebug() << "onRestoreLocationChoiceChanged" << i;
        location->setReadOnly(currentChoice() == DefaultLocation);
        const QString full = currentLocation();
        location->setText(rules().stripPrefix(full));
        if (job)
            storeLocation(full);
    }

    void onRestoreLocationTextEdited(const QString &text)
    {
        qDebug() << "onRestoreLocationTextEdited:" << text;
        const QString valid = rules().validate(text);
        // Written back only when it differs, as setText() moves the cursor to the end. It does not
        // emit textEdited, so this handler is not entered again.
        if (valid != text)
            location->setText(valid);
        // Read after the correction, so the job gets the mended text.
        if (job)
            storeLocation(currentLocation());
    }

    void onLinkToSourceChanged()
    {
        if (showing || !job || !job->isEditable())
            return;
        job->setLinkToSource(link->isChecked(), true);
    }

    void onJobNameChanged(const QString &text)
    {
        if (!naming)
            name->setText(text);
    }

    void onJobStateChanged(JobState state)
    {
        switch (state) {
        case JobConfigured:
        case JobPending:
            progress->setFormat(tr("Queued"));
            break;
        case JobInProgress:
            progress->setFormat(tr("In Progress"));
            break;
        case JobComplete:
            progress->setFormat(tr("Complete"));
            break;
        case JobFailed:
            progress->setFormat(tr("Failed"));
            break;
        default:
            progress->setFormat(QString());
        }
        // Without a job, everything in this list is disabled. Date and time also need "Now" to be
        // unchecked, so they are handled apart.
        const bool editable = job && job->isEditable();
        for (QWidget *w : {static_cast<QWidget *>(name), static_cast<QWidget *>(start), static_cast<QWidget *>(now),
                           static_cast<QWidget *>(target), static_cast<QWidget *>(link)})
            w->setEnabled(editable);
        date->setEnabled(editable && !now->isChecked());
        time->setEnabled(editable && !now->isChecked());
        onJobProgressChanged();
    }

    // The tool tip is built as plain text. Only when Qt would take it for markup is it escaped and
    // wrapped in a qt tag, which makes Qt decode the escapes again; escaping each tip would show
    // the escapes in plain ones.
    void onJobProgressChanged()
    {
        progress->setRange(0, 100);
        if (!job || job->itemCount() < 1) {
            progress->setValue(0);
            progress->setToolTip(QString());
            return;
        }
        progress->setValue(job->progress());
        QString tip = tr("Restored %1 of %2.").arg(job->completeCount()).arg(job->itemCount());
        if (job->failedCount() > 0)
            tip += tr("%1 failed.").arg(job->failedCount());
        const QStringList errors = job->errors();
        if (!errors.isEmpty()) {
            // Server texts: shown as plain text, never as markup.
            tip += (errors.size() > 1 ? tr("  Errors: ") : tr("  Error: ")) + errors.join(QStringLiteral(", "));
        }
        // Server texts that look like markup are shown as the text they are.
        progress->setToolTip(Qt::mightBeRichText(tip) ? QStringLiteral("<qt>%1</qt>").arg(tip.toHtmlEscaped()) : tip);
    }

    void onStartZuvJob()
    {
        if (!job)
            return;
        Settings *s = Settings::instance();
        // Both choices are remembered before the checks below, so they are kept even when the
        // start is refused.
        s->setValue(Settings::Key("zuv/link-to-master"), job->linkToSource());
        s->setValue(Settings::Key("zuv/preferred-media-space"), job->restoreTarget());
        job->update();
        // Counted after update(), so that the check sees the job as that call leaves it.
        if (job->itemCount() < 1) {
            QMessageBox::warning(q, tr("Zuv Restore"), tr("There are no files that can be restored."), QMessageBox::Ok);
            return;
        }
        if (job->restoreTarget().isEmpty()) {
            QMessageBox::warning(q, tr("Zuv Restore"), tr("No restore target has been chosen."), QMessageBox::Ok);
            return;
        }
        job->start();
    }

    // Shows a job, or lets go of the old one when given null. Setting the same job again is
    // allowed and refreshes the widgets.
    void setJob(const ZuvJobPtr &newJob)
    {
        if (job && job != newJob)
            disconnect(job.data(), nullptr, this, nullptr);
        job = newJob;
        // Leaves before showing is set, so the flag cannot stay on. The job is already kept, and
        // onMediaSpacesChanged() comes back here when targets arrive.
        if (target->count() == 0 || !job)
            return;
        showing = true;
        // Drops the connections of an earlier call for the same job; otherwise each signal would
        // be handled twice.
        disconnect(job.data(), nullptr, this, nullptr);
        connect(job.data(), &ZuvJob::nameChanged, this, [this](const QString &n) { onJobNameChanged(n); });
        connect(job.data(), &ZuvJob::stateChanged, this, [this](JobState s) { onJobStateChanged(s); });
        connect(job.data(), &ZuvJob::progressChanged, this, [this] { onJobProgressChanged(); });
        name->setText(job->name());
        // A job with id -1 gets its name shown and its signals connected, but the other fields
        // stay as they are.
        if (job->id() != -1) {
            const QDateTime when = job->startDateTime();
            now->setChecked(when.isNull());
            date->setDate(when.isNull() ? QDate::currentDate() : when.date());
            time->setTime(when.isNull() ? QTime::currentTime() : when.time());
            link->setChecked(job->linkToSource());
            const int found = target->findText(job->restoreTarget(), Qt::MatchExactly | Qt::MatchCaseSensitive);
            if (found >= 0) {
                target->setCurrentIndex(found);
            } else {
                // The job's target is not on offer, so the first one is taken and written to the
                // job; display and job then agree.
                target->setCurrentIndex(0);
                job->setRestoreTarget(target->itemText(0), true);
            }
            fillChoices();
            const RestoreLocation r = rules();
            const QString stored = job->restoreLocation();
            // An empty stored location counts as the default one. Any other folder, or a type
            // without a default, selects the user location.
            const int wanted = r.offersDefault() && (stored.isEmpty() || stored == r.defaultLocation())
                                   ? int(DefaultLocation)
                                   : int(UserLocation);
            // With both entries listed, the user location is at index 1; with "Other" alone it is
            // at 0. findData() gives -1 for a missing value, which is raised to 0.
            choice->setCurrentIndex(qMax(0, choice->findData(wanted)));
            location->setReadOnly(wanted == DefaultLocation);
            location->setText(r.stripPrefix(stored));
            // Needs choice and text set first, as it builds the location from them. It also writes
            // to the job, so an empty stored location becomes the full default one here.
            onRestoreLocationChoiceChanged(choice->currentIndex());
            // The signals report later changes only, so the present state and progress are fetched
            // by hand.
            onJobStateChanged(job->state());
            onJobProgressChanged();
        }
        showing = false;
    }

    void setActive(bool on)
    {
        active = on;
        icon->setPixmap(pixmap(on ? ":/zuv/zuv" : ":/zuv/zuv_grey"));
        header->setProperty("active", on);
        // Setting any style sheet makes the style read the new property.
        header->setStyleSheet(QStringLiteral("foo"));
        // Going inactive folds the panel, while becoming active does not unfold it; that is left
        // to the settings button.
        if (!on) {
            settings->setChecked(false);
            details->hide();
        }
    }

    ZuvItem *q;
    // Used but not deleted here; it is either the server passed in or the process-wide one.
    Storage::Server *spaces;
    ZuvJobPtr job;
    bool active = false;
    // True while setJob() fills the widgets, so that handlers do not take those changes for edits
    // by the user.
    bool showing = false;
    // True while a typed name is passed to the job, so that its nameChanged does not overwrite the
    // field.
    bool naming = false;
    // The list the target box was filled from; both are renewed together in initRestoreTargets().
    QList<Kelm::MediaSpaceData> mediaSpaces;
    QString user;
    QString host;

    ZuvItemHeader *header = nullptr;
    QLabel *icon = nullptr;
    QLineEdit *name = nullptr;
    ImageButton *start = nullptr;
    QProgressBar *progress = nullptr;
    ImageButton *settings = nullptr;
    QFrame *details = nullptr;
    QDateEdit *date = nullptr;
    QTimeEdit *time = nullptr;
    QCheckBox *now = nullptr;
    QComboBox *target = nullptr;
    QComboBox *choice = nullptr;
    QLineEdit *location = nullptr;
    QCheckBox *link = nullptr;
};

ZuvItem::ZuvItem(QWidget *parent, Qt::WindowFlags flags, Storage::Server *spaces)
    : QWidget(parent, flags), d(new ZuvItemPrivate(this, spaces))
{
    d->build();
}

// The private object is a child of the item and goes with it, so nothing needs deleting here.
ZuvItem::~ZuvItem() = default;

void ZuvItem::setJob(const ZuvJobPtr &job)
{
    d->setJob(job);
}

// Gives the job last set, even while no target is listed and the widgets do not show it yet.
ZuvJobPtr ZuvItem::job() const
{
    return d->job;
}

void ZuvItem::setActive(bool active)
{
    d->setActive(active);
}

bool ZuvItem::isActive() const
{
    return d->active;
}

} // namespace Zuv

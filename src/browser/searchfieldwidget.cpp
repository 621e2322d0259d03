// First: the editors name the class Kelm::CustomField, which database/field.h's
// field numbers hide once included.
#include "widgets/customui/customui.h"
#include "widgets/customui/customuiwidget.h"
#include "widgets/customui/colorcustomui.h"
#include "widgets/customui/relativedatecustomui.h"

#include "browser/searchfieldwidget.h"
#include "browser/searchfieldwidget_p.h"
#include "media/encoding.h"
#include "util/settings.h"
#include "widgets/colorbutton.h"
#include "widgets/imagebutton.h"
#include "widgets/int64spinbox.h"
#include "widgets/markercolours.h"

#include <QComboBox>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QCoreApplication>
#include <QDate>
#include <QDateEdit>
#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QSpacerItem>
#include <QSpinBox>
#include <QtDebug>

#include <algorithm>
#include <limits>

namespace {

// Read at every rebuild() and false when unset; true puts the template's fields ahead of the
// built-in ones.
const Settings::Key customFieldsFirstKey("mediabrowser/custom-fields-first");

// Which list of values rebuild() gives a field to choose from. AnyValue leaves the list empty.
enum ValuesKind { AnyValue, MediaTypes, ScanTypes, MediaSpaces, ArchiveTypes, Statuses, Codecs, CodecTypes, FrameRates };

// One built-in field a criterion can search. The value type decides both the editor made for it
// and the matches offered. A row marked extra is left out until setExtraFields(true) asks for it.
struct FixedRow {
    Search::Field field;
    int valueType;
    ValuesKind values;
    bool extra;
};

// The fixed fields a criterion offers, in the order they are made (the list is
// sorted by name afterwards).
const FixedRow fixedRows[] = {
    {Search::CLIPNAME, QMetaType::QString, AnyValue, false},
    {Search::COMMENTS, QMetaType::QString, AnyValue, false},
    {Search::PROJECT, QMetaType::QString, AnyValue, false},
    {Search::TAPE, QMetaType::QString, AnyValue, false},
    {Search::SCENE, QMetaType::QString, AnyValue, false},
    {Search::TAKE, QMetaType::QString, AnyValue, false},
    {Search::LOG_COLOR, QMetaType::QColor, AnyValue, false},
    {Search::LOG_COMMENT, QMetaType::QString, AnyValue, false},
    {Search::LOG_NAME, QMetaType::QString, AnyValue, false},
    {Search::LOG_RATING, QMetaType::Int, AnyValue, false},
    {Search::LOG_IN_TIME, QMetaType::QTime, AnyValue, false},
    {Search::LOG_OUT_TIME, QMetaType::QTime, AnyValue, false},
    {Search::LOG_APPROVED, QMetaType::Bool, AnyValue, false},
    {Search::FILENAME, QMetaType::QString, AnyValue, false},
    {Search::DIR, QMetaType::QString, AnyValue, false},
    {Search::CAPTURED, QMetaType::QDate, AnyValue, false},
    {Search::CAPTURED_TIME, QMetaType::QDateTime, AnyValue, false},
    {Search::CREATED, QMetaType::QDate, AnyValue, false},
    {Search::CREATED_TIME, QMetaType::QDateTime, AnyValue, false},
    {Search::MODIFIED, QMetaType::QDate, AnyValue, false},
    {Search::MODIFIED_TIME, QMetaType::QDateTime, AnyValue, false},
    {Search::CLIP_START_TIME, QMetaType::QTime, AnyValue, false},
    {Search::CLIP_END_TIME, QMetaType::QTime, AnyValue, false},
    {Search::CLIP_DURATION, QMetaType::QTime, AnyValue, true},
    {Search::MEDIA_TYPE, QMetaType::QStringList, MediaTypes, true},
    {Search::HAS_A_THUMBNAIL, QMetaType::Bool, AnyValue, true},
    {Search::AUDIO_SAMPLE_RATE, QMetaType::Int, AnyValue, true},
    {Search::SCAN_TYPE, QMetaType::QStringList, ScanTypes, true},
    {Search::MEDIA_SPACES_NAMES, QMetaType::QString, MediaSpaces, false},
    {Search::ARCHIVE_DATE, QMetaType::QDate, AnyValue, false},
    {Search::ARCHIVE_TYPE, QMetaType::QStringList, ArchiveTypes, false},
    {Search::STATUS, QMetaType::QStringList, Statuses, false},
    {Search::ARCHIVE_TAPE, QMetaType::QString, AnyValue, false},
    {Search::VIDEO_CODEC, QMetaType::QStringList, Codecs, false},
    {Search::VIDEO_CODEC_TYPE, QMetaType::QStringList, CodecTypes, false},
    {Search::FILE_TYPE, QMetaType::QString, AnyValue, false},
    {Search::FILE_EXT, QMetaType::QString, AnyValue, false},
    {Search::FILE_SIZE, QMetaType::ULongLong, AnyValue, false},
    {Search::FRAME_WIDTH, QMetaType::Int, AnyValue, false},
    {Search::FRAME_HEIGHT, QMetaType::Int, AnyValue, false},
    {Search::FRAME_RATE, QMetaType::QStringList, FrameRates, false},
    {Search::SEQUENCE_ENTRY_COMMENTS, QMetaType::QString, AnyValue, false},
    {Search::SEQUENCE_NAME, QMetaType::QString, AnyValue, false},
    {Search::SEQUENCE_ENTRY_NAME, QMetaType::QString, AnyValue, false},
    {Search::HAS_ASSET_ASSOCIATIONS, QMetaType::Bool, AnyValue, false},
    {Search::HAS_A_PROXY, QMetaType::Bool, AnyValue, false},
    {Search::IN_A_SEQUENCE, QMetaType::Bool, AnyValue, false},
    {Search::IS_PLACEHOLDER, QMetaType::Bool, AnyValue, false},
};

// Lists each display name once, as several encodings may share one, and leaves out the nameless
// and "Unknown". The sort goes by character code, so capitals come before small letters.
QStringList videoCodecNames()
{
    QStringList names;
    for (const Media::Encoding &encoding : Media::Encoding::all()) {
        const QString &name = encoding.displayName();
        if (!name.isEmpty() && name != QLatin1String("Unknown") && !names.contains(name))
            names.append(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The two matches that measure a date by its age. fitDateEditor() gives them a relative-date
// editor instead of a plain one.
bool isAgeMatch(int match)
{
    return match == Search::IS_NEWER_THAN || match == Search::IS_OLDER_THAN;
}

// The value types the editor factory makes an editor for, of those a stored
// criterion may carry.
bool isEditable(int type)
{
    switch (type) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::QString:
    case QMetaType::QDate:
    case QMetaType::QTime:
    case QMetaType::QDateTime:
    case QMetaType::QColor:
        return true;
    // QStringList and QVariantMap end here too, so storedChoice() has to settle on another type
    // for values stored as those.
    default:
        return false;
    }
}

} // namespace

// Made a child of the widget, which therefore destroys it; nothing deletes it by hand.
SearchFieldWidget::SearchFieldWidgetPrivate::SearchFieldWidgetPrivate(SearchFieldWidget *widget)
    : QObject(widget), q(widget)
{
}

SearchFieldWidget::SearchFieldWidgetPrivate::~SearchFieldWidgetPrivate()
{
    // Finds null when the widget's own destructor has run, since that deletes the editor and
    // clears the pointer.
    delete editor;
}

void SearchFieldWidget::SearchFieldWidgetPrivate::setupForm()
{
    q->setObjectName(QStringLiteral("SearchField"));
    q->setWindowTitle(QCoreApplication::translate("SearchField", "Form"));
    q->resize(550, 56);
    // A plain QBoxLayout, as is the one for the choosers, because arrange() turns each of them
    // between a row and a column.
    form.horizontalLayout = new QBoxLayout(QBoxLayout::LeftToRight, q);
    form.horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    form.horizontalLayout->setSpacing(4);
    form.horizontalLayout->setContentsMargins(2, 2, 2, 2);
    form.choosers = new QBoxLayout(QBoxLayout::LeftToRight);
    form.choosers->setObjectName(QStringLiteral("choosersLayout"));
    form.choosers->setSpacing(4);
    // The choosers are item 0 and the value row, added at the end, is item 1. narrowestWidth() and
    // arrange() fetch the value row with itemAt(1), so nothing may be put in before it.
    form.horizontalLayout->addLayout(form.choosers);
    form.field = new QComboBox(q);
    form.field->setObjectName(QStringLiteral("field"));
    // The criteria share a narrow panel: the field names must not widen it.
    form.field->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    form.field->setMinimumContentsLength(6);
    form.choosers->addWidget(form.field);
    form.match = new QComboBox(q);
    form.match->setObjectName(QStringLiteral("match"));
    form.match->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    form.match->setMinimumWidth(140);
    form.choosers->addWidget(form.match);
    auto *valueRow = new QHBoxLayout;
    valueRow->setObjectName(QStringLiteral("valueLayout"));
    valueRow->setSpacing(4);
    form.fieldValueLayout = new QHBoxLayout;
    form.fieldValueLayout->setObjectName(QStringLiteral("fieldValueLayout"));
    form.fieldValueLayout->setSizeConstraint(QLayout::SetDefaultConstraint);
    // The value takes what room there is: a typed value must stay readable.
    valueRow->addLayout(form.fieldValueLayout, 1);
    valueRow->addItem(new QSpacerItem(2, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    const auto makeButton = [this, valueRow](const char *name, const char *image, const char *pressed) {
        auto *button = new ImageButton(q);
        button->setObjectName(QLatin1String(name));
        button->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
        button->setProperty("backgroundImage", QPixmap(QLatin1String(image)));
        button->setProperty("pressedImage", QPixmap(QLatin1String(pressed)));
        valueRow->addWidget(button);
        return button;
    };
    form.add = makeButton("add", ":/search/plus", ":/search/plus_on");
    form.add->setToolTip(SearchFieldWidget::tr("Add a criterion"));
    form.remove = makeButton("remove", ":/search/minus", ":/search/minus_on");
    form.remove->setToolTip(SearchFieldWidget::tr("Remove this criterion"));
    valueRow->addItem(new QSpacerItem(0, 10, QSizePolicy::Expanding, QSizePolicy::Minimum));
    form.horizontalLayout->addLayout(valueRow, 1);
}

// The width needed when everything is stacked: the widest single part plus the margins. With a
// value row of 180, a field chooser of 90, a match chooser of 140 and margins of 2 on each side,
// that is 180 + 4 = 184.
int SearchFieldWidget::SearchFieldWidgetPrivate::narrowestWidth() const
{
    const QLayoutItem *valueRow = form.horizontalLayout->itemAt(1);
    int widest = valueRow->minimumSize().width();
    for (int i = 0; i < form.choosers->count(); ++i)
        widest = qMax(widest, form.choosers->itemAt(i)->minimumSize().width());
    const QMargins around = form.horizontalLayout->contentsMargins() + q->contentsMargins();
    return widest + around.left() + around.right();
}

void SearchFieldWidget::SearchFieldWidgetPrivate::arrange(int width)
{
    // Decided on the parts' minimum widths only, which do not depend on the
    // arrangement, so a new arrangement never calls for another.
    const QMargins around = form.horizontalLayout->contentsMargins() + q->contentsMargins();
    const int room = width - around.left() - around.right();
    // Starts one spacing below zero because the loop adds a spacing for each chooser, the first
    // included. With choosers of 90 and 140 and a spacing of 4: -4 + 94 + 144 = 234.
    int choosers = -form.choosers->spacing();
    for (int i = 0; i < form.choosers->count(); ++i)
        choosers += form.choosers->spacing() + form.choosers->itemAt(i)->minimumSize().width();
    const int value = form.horizontalLayout->itemAt(1)->minimumSize().width();
    // Gives three shapes. With choosers of 234, a value row of 180, a spacing of 4 and margins of
    // 4 in all, a width of 550 leaves 546, at least 418, and everything sits in one line. A width
    // of 300 leaves 296, so the value goes below the two choosers. A width of 200 leaves 196, less
    // than 234, and all three parts are stacked.
    form.horizontalLayout->setDirection(room >= choosers + form.horizontalLayout->spacing() + value
                                            ? QBoxLayout::LeftToRight
                                            : QBoxLayout::TopToBottom);
    form.choosers->setDirection(room >= choosers ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
}

QString SearchFieldWidget::SearchFieldWidgetPrivate::matchText(Search::Match match)
{
    switch (match) {
    case Search::CONTAINS:
        return tr("contains");
    case Search::EQUAL_TO:
        return tr("is");
    case Search::BEGINS_WITH:
        return tr("begins with");
    case Search::ENDS_WITH:
        return tr("ends with");
    case Search::LESS_THAN:
        return tr("less than");
    case Search::GREATER_THAN:
        return tr("greater than");
    case Search::IS_NOT_EQUAL_TO:
        return tr("is not");
    case Search::GREATER_THAN_EQUAL_TO:
        return tr("greater than or equal to");
    case Search::LESS_THAN_EQUAL_TO:
        return tr("less than or equal to");
    case Search::CONTAINS_WORD:
        return tr("contains the word");
    case Search::IS_OLDER_THAN:
        return tr("is older than");
    case Search::IS_NEWER_THAN:
        return tr("is newer than");
    case Search::DOES_NOT_CONTAIN:
        return tr("does not contain");
    case Search::EARLIER_THAN:
        return tr("earlier than");
    case Search::EARLIER_THAN_EQUAL_TO:
        return tr("earlier than or equal to");
    case Search::LATER_THAN:
        return tr("later than");
    case Search::LATER_THAN_EQUAL_TO:
        return tr("later than or equal to");
    // A match without a wording above, which a stored criterion may bring in through loadFilter(),
    // shows the text Search has for it.
    default:
        return Search::matchAsString(match);
    }
}

void SearchFieldWidget::SearchFieldWidgetPrivate::addMatch(Search::Match match)
{
    // The match goes along as item data. filter() and loadFilter() work by that number, so finding
    // a match does not depend on the translated text.
    form.match->addItem(matchText(match), int(match));
}

// Fills in what every built-in field has. Values, labels and range stay at their defaults, and
// rebuild() sets them for the rows that need them.
SearchFieldWidget::FieldChoice SearchFieldWidget::SearchFieldWidgetPrivate::fixedChoice(Search::Field field,
                                                                                        int valueType)
{
    FieldChoice choice;
    choice.name = Search::fieldAsUserName(field);
    choice.field = Search::SearchField(field);
    choice.valueType = valueType;
    return choice;
}

// Turns a template field into a choice. It returns false, leaving *choice untouched, for a field
// that extends neither assets nor logs, as there is no search group for it.
bool SearchFieldWidget::SearchFieldWidgetPrivate::customChoice(const Kelm::CustomMetaDataFieldData &custom,
                                                               FieldChoice *choice)
{
    Search::Group group = Search::SEARCH_NONE;
    switch (custom.extends()) {
    case Kelm::CustomMetaDataField::Assets:
        group = Search::SEARCH_ASSETS;
        break;
    case Kelm::CustomMetaDataField::Logs:
        group = Search::SEARCH_LOGS;
        break;
    default:
        return false;
    }
    *choice = FieldChoice();
    choice->name = custom.name();
    // The search goes by the database key; the name is for display, and offer() may still change
    // it.
    choice->field = Search::SearchField(group, custom.dbKey(), custom.type());
    choice->valueType = custom.type();
    // Only values are set, no labels: onCurrentFieldChanged() then shows the values themselves.
    for (const Kelm::CustomMetaDataFieldValuesDataValue &value : custom.allowedValues().values())
        choice->values.append(value.value());
    return true;
}

// Makes a choice for a criterion whose field is not offered. A built-in field without a user name
// shows its Search name instead, and a template field shows its key, the one name the filter
// carries.
SearchFieldWidget::FieldChoice SearchFieldWidget::SearchFieldWidgetPrivate::storedChoice(const Search::Filter &filter)
{
    FieldChoice choice;
    choice.field = filter.field;
    if (filter.field.customField.isEmpty()) {
        choice.name = Search::fieldAsUserName(filter.field.fixedField);
        if (choice.name.isEmpty())
            choice.name = Search::fieldsString(filter.field.fixedField);
    } else {
        choice.name = filter.field.customField;
    }
    // The editor follows the stored value, so that the value reads back exactly;
    // the field goes out as it was stored.
    int type = filter.value.isValid() ? filter.value.userType() : 0;
    // Takes the first type that fits: the stored value's own, then the field's recorded type, then
    // the default for the field, and QString if even that has no editor. A stored string list, for
    // instance, is passed over here, and a missing value counts as type 0, which is passed over as
    // well.
    if (!isEditable(type))
        type = filter.field.type != 0 ? filter.field.type
                                      : Search::SearchField::defaultType(filter.field.fixedField);
    choice.valueType = isEditable(type) ? type : int(QMetaType::QString);
    return choice;
}

// Adds a choice if its group is being searched, and returns false without adding it otherwise.
// SEARCH_ALL_FIELDS among the groups lets every field through.
bool SearchFieldWidget::SearchFieldWidgetPrivate::offer(const FieldChoice &choice)
{
    if (!groups.contains(Search::SEARCH_ALL_FIELDS) && !groups.contains(choice.field.group))
        return false;
    // Added before the name check, which is why the loop below stops one short of the end: the new
    // entry must not clash with itself.
    choices.append(choice);
    // A template may name a field as a built-in one is named ("Scene", "Take"):
    // two entries of one name would leave the user guessing which is searched.
    if (!choice.field.customField.isEmpty()) {
        const auto taken = [this](const QString &name) {
            for (int i = 0; i + 1 < choices.size(); ++i) {
                if (choices.at(i).name.compare(name, Qt::CaseInsensitive) == 0)
                    return true;
            }
            return false;
        };
        // A reference into the list, so the new name is written straight into the entry. With a
        // built-in "Scene", a template field "scene" becomes "scene (template)", and a second
        // template field of that name becomes "scene (template, ...)" with its database key. The
        // comparison ignores case.
        QString &name = choices.last().name;
        if (taken(name)) {
            const QString plain = name;
            name = tr("%1 (template)").arg(plain);
            if (taken(name))
                name = tr("%1 (template, %2)").arg(plain, choice.field.customField);
        }
    }
    return true;
}

// Makes the whole list of choices anew, then selects the current criterion in it again. Before
// populate() it does nothing, so the setters can be called in any order first and the list is made
// once.
void SearchFieldWidget::SearchFieldWidgetPrivate::rebuild()
{
    if (!populated)
        return;
    const bool customFirst = Settings::instance()->value(customFieldsFirstKey, false).toBool();
    choices.clear();
    for (const FixedRow &row : fixedRows) {
        if (row.extra && !extraFields)
            continue;
        FieldChoice choice = fixedChoice(row.field, row.valueType);
        switch (row.values) {
        case AnyValue:
            break;
        case MediaTypes: {
            // Values and labels come from this one list, so the word stored and the translated
            // word shown stay paired by position.
            const QList<Search::ItemType> types{Search::Video, Search::Audio,    Search::ImageSequence, Search::Image,
                                                Search::File,  Search::Sequence, Search::LogEntry};
            choice.values = Search::itemTypesAsStrings(types);
            choice.labels = Search::itemTypesAsUserStrings(types);
            break;
        }
        case ScanTypes:
            // The untranslated words are what the criterion holds; the labels below are in the
            // same order and must stay so.
            choice.values = QStringList{QStringLiteral("interlaced"), QStringLiteral("progressive")};
            choice.labels = QStringList{tr("Interlaced"), tr("Progressive")};
            break;
        case MediaSpaces:
            choice.values = mediaSpaceNames;
            break;
        case ArchiveTypes:
            choice.values = QStringList{QStringLiteral("any"), QStringLiteral("disk"), QStringLiteral("tape")};
            break;
        case Statuses:
            choice.values = QStringList{QStringLiteral("online"), QStringLiteral("offline"), QStringLiteral("archived")};
            break;
        case Codecs:
            choice.values = videoCodecNames();
            break;
        case CodecTypes:
            choice.values = Media::Encoding::familyNames();
            break;
        case FrameRates:
            choice.values = QStringList{QStringLiteral("23.98"), QStringLiteral("24"),    QStringLiteral("25"),
                                        QStringLiteral("29.97"), QStringLiteral("30"),    QStringLiteral("50"),
                                        QStringLiteral("59.94"), QStringLiteral("60")};
            break;
        }
        // Ratings run from 1 to 5; onCurrentFieldChanged() passes these limits to the spin box. A
        // limit of -1 counts as not set.
        if (row.field == Search::LOG_RATING) {
            choice.minimum = 1;
            choice.maximum = 5;
        }
        offer(choice);
    }
    // Offered after the built-in fields on purpose: offer() renames the later of two equal names
    // and touches template fields only, so a built-in field keeps its plain name.
    for (const Kelm::CustomMetaDataFieldData &custom : qAsConst(customFields)) {
        FieldChoice choice;
        if (customChoice(custom, &choice))
            offer(choice);
    }
    const auto byName = [](const FieldChoice &a, const FieldChoice &b) {
        return QString::localeAwareCompare(a.name, b.name) < 0;
    };
    // Template fields move to the front and each part is sorted by itself. With built-in
    // "Comments" and "Tape" and template "Mood" and "Weather", this gives Mood, Weather, Comments,
    // Tape; the plain sort gives Comments, Mood, Tape, Weather.
    if (customFirst) {
        const auto fixedStart = std::stable_partition(choices.begin(), choices.end(), [](const FieldChoice &c) {
            return !c.field.customField.isEmpty();
        });
        std::stable_sort(choices.begin(), fixedStart, byName);
        std::stable_sort(fixedStart, choices.end(), byName);
    } else {
        std::stable_sort(choices.begin(), choices.end(), byName);
    }
    // Choices that an earlier loadFilter() appended went with the clear above. Loading the
    // criterion again brings back the one it needs.
    loadFilter(currentFilter);
}

// Row i of the combo box is choices[i], which hasChoice() and currentChoice() rely on, so this
// must follow a change to the list. Signals are blocked because clearing and filling move the
// current index. Afterwards row 0 is selected without any handler having run.
void SearchFieldWidget::SearchFieldWidgetPrivate::refillFields()
{
    const QSignalBlocker blocker(form.field);
    form.field->clear();
    for (const FieldChoice &choice : qAsConst(choices))
        form.field->addItem(choice.name);
}

// False for an empty list and for no selection (index -1). It must be true before currentChoice()
// is called, as that one does no range check.
bool SearchFieldWidget::SearchFieldWidgetPrivate::hasChoice() const
{
    const int index = form.field->currentIndex();
    return index >= 0 && index < choices.size() && choices.at(index).isValid();
}

const SearchFieldWidget::FieldChoice &SearchFieldWidget::SearchFieldWidgetPrivate::currentChoice() const
{
    return choices.at(form.field->currentIndex());
}

// Offers the matches that suit the chosen field's value type. With signals blocked,
// onCurrentMatchChanged() does not run on a half-filled list; the first match added ends up
// selected, and callers announce the result themselves.
void SearchFieldWidget::SearchFieldWidgetPrivate::refillMatches()
{
    const QSignalBlocker blocker(form.match);
    form.match->clear();
    form.match->setEnabled(hasChoice());
    if (!hasChoice())
        return;
    const FieldChoice &choice = currentChoice();
    const int type = choice.valueType;
    // A template field counts as NO_FIELD here, so the exceptions for built-in fields below do not
    // apply to it and its type alone decides.
    const Search::Field fixed = choice.field.customField.isEmpty() ? choice.field.fixedField : Search::NO_FIELD;
    QList<Search::Match> matches;
    if (type == QMetaType::QDate || type == QMetaType::QTime || type == QMetaType::QDateTime) {
        matches = {Search::EQUAL_TO,     Search::IS_NOT_EQUAL_TO, Search::LATER_THAN, Search::LATER_THAN_EQUAL_TO,
                   Search::EARLIER_THAN, Search::EARLIER_THAN_EQUAL_TO};
        // Age matches are for pure dates; a time or a date with time does not get them.
        if (type == QMetaType::QDate)
            matches << Search::IS_OLDER_THAN << Search::IS_NEWER_THAN;
    } else if (type >= QMetaType::Int && type <= QMetaType::Double) {
        // Int, UInt, LongLong, ULongLong and Double have consecutive numbers in QMetaType, so the
        // range test catches these five. Bool is numbered below Int and falls through to the
        // branches after it.
        matches = {Search::EQUAL_TO, Search::IS_NOT_EQUAL_TO, Search::LESS_THAN, Search::GREATER_THAN};
    } else if (fixed == Search::HAS_ASSET_ASSOCIATIONS || fixed == Search::IN_A_SEQUENCE || fixed == Search::IN_A_PROJECT
               || fixed == Search::HAS_A_PROXY) {
        // Must be tested before the Bool branch below, which would offer "is not" for these fields
        // as well.
        matches = {Search::EQUAL_TO};
    } else if (type == QMetaType::Bool || type == QMetaType::QColor || fixed == Search::ARCHIVE_TYPE
               || fixed == Search::VIDEO_CODEC || fixed == Search::VIDEO_CODEC_TYPE || fixed == Search::FRAME_RATE
               || fixed == Search::STATUS) {
        matches = {Search::EQUAL_TO, Search::IS_NOT_EQUAL_TO};
    } else if (type == QMetaType::QVariantMap) {
        matches = {Search::CONTAINS};
    } else {
        // The remaining types land here: texts, and string lists not named above such as the media
        // type and scan type.
        matches = {Search::EQUAL_TO,         Search::IS_NOT_EQUAL_TO, Search::CONTAINS,
                   Search::DOES_NOT_CONTAIN, Search::BEGINS_WITH,     Search::ENDS_WITH};
    }
    for (Search::Match match : qAsConst(matches))
        addMatch(match);
}

// Takes over the editor given and deletes the one in place; null just leaves the row without an
// editor. It does not touch editorType, which the callers have to keep in step.
void SearchFieldWidget::SearchFieldWidgetPrivate::setEditor(CustomUIWidget *made)
{
    delete editor;
    editor = made;
    if (!editor)
        return;
    connect(editor, &CustomUIWidget::valueChanged, this, &SearchFieldWidgetPrivate::onFieldValueChanged);
    // Return in a typed value runs the search.
    if (auto *line = qobject_cast<QLineEdit *>(editor->widget()))
        connect(line, &QLineEdit::returnPressed, this, &SearchFieldWidgetPrivate::onReturnPressed);
    form.fieldValueLayout->addWidget(editor->widget());
}

void SearchFieldWidget::SearchFieldWidgetPrivate::fitFieldChooser()
{
    // The chooser stays narrow in a narrow panel, but never cuts the name of
    // the field it shows ("Archive Dat").
    QStyleOptionComboBox option;
    // The style works out the width from these options: it adds the frame and arrow of the combo
    // box to the bare width of the text. The new minimum width leads to a layout request, on which
    // event() arranges the row again.
    option.initFrom(form.field);
    option.currentText = form.field->currentText();
    const QFontMetrics metrics = form.field->fontMetrics();
    const QSize text(metrics.horizontalAdvance(option.currentText), metrics.height());
    form.field->setMinimumWidth(
        form.field->style()->sizeFromContents(QStyle::CT_ComboBox, &option, text, form.field).width());
    form.field->setToolTip(option.currentText);
}

// Brings the value editor and the match list in line with the chosen field. Besides being the
// combo box's slot, it is called directly by loadFilter() when no signal would come.
void SearchFieldWidget::SearchFieldWidgetPrivate::onCurrentFieldChanged()
{
    fitFieldChooser();
    if (!hasChoice())
        return;
    const FieldChoice choice = currentChoice();
    // A map field is edited as plain text. refillMatches() still looks at the map type itself and
    // offers just "contains".
    const int type = choice.valueType == QMetaType::QVariantMap ? int(QMetaType::QString) : choice.valueType;
    const bool fileSize = choice.field.customField.isEmpty() && choice.field.fixedField == Search::FILE_SIZE;
    // File sizes are stored as ULongLong but have an editor type of their own, so editorType can
    // differ from the choice's value type.
    const int wanted = fileSize ? int(CustomUIWidget::FileSizeType) : type;
    // A relative-date editor stays only while an age match asks for it.
    const bool keep = editor && !fileSize && editorType == wanted
        && (wanted != QMetaType::QDate || qobject_cast<QDateEdit *>(editor->widget()));
    if (!keep) {
        // The old editor is dropped before the new one is requested. If the factory has none for
        // the type, the row is left with no editor and type 0, and filter() then returns the field
        // with an empty value.
        setEditor(nullptr);
        editorType = 0;
        CustomUIWidget *made = CustomUIWidget::createFor(wanted, false);
        if (!made)
            return;
        editorType = wanted;
        setEditor(made);
    }
    // Fields with nothing to translate have no labels, so their values are shown as they are.
    editor->setDefaults(choice.values, choice.labels.isEmpty() ? choice.values : choice.labels);
    // Every new choice of a date field starts at today, also when the editor was kept from another
    // date field.
    if (choice.valueType == QMetaType::QDate)
        editor->setValue(QDate::currentDate());
    if (choice.valueType == QMetaType::Int) {
        if (auto *spin = qobject_cast<Int64SpinBox *>(editor->widget())) {
            if (choice.minimum != -1 || choice.maximum != -1)
                spin->setRange(choice.minimum != -1 ? choice.minimum : std::numeric_limits<int>::min(),
                               choice.maximum != -1 ? choice.maximum : std::numeric_limits<int>::max());
        }
    }
    if (choice.valueType == QMetaType::QColor) {
        if (auto *button = qobject_cast<ColorButton *>(editor->widget())) {
            button->setPixmap(QPixmap(QStringLiteral(":/style/marker-handle")));
            // Starts on the palette's first colour, so that the button begins with one it offers.
            // loadFilter() may widen the palette for a stored colour.
            const QList<QColor> colours = NLE::allMarkerColours();
            button->setColors(colours);
            if (!colours.isEmpty())
                button->setColor(colours.first());
        }
    }
    // The matches must be in place before the first announcement, since filter() reads the
    // selected one. announce() emits only on a difference, so the second call stays silent unless
    // the criterion has changed by then.
    refillMatches();
    announce();
    fitDateEditor();
    announce();
}

// Tells listeners about a new criterion once. While loadFilter() is at work, updating keeps it
// quiet, so the steps in between are not taken for edits.
void SearchFieldWidget::SearchFieldWidgetPrivate::announce()
{
    if (updating)
        return;
    // An incomplete criterion comes back as an empty filter. Clearing the text of a "contains"
    // search is thus announced as a change to an empty filter, and further incomplete states add
    // nothing.
    const Search::Filter now = q->filter(false);
    if (now != currentFilter) {
        // Stored before the signal goes out, so that a listener causing another call here finds no
        // difference and is not called again.
        currentFilter = now;
        emit q->changed();
    }
}

void SearchFieldWidget::SearchFieldWidgetPrivate::onFieldValueChanged()
{
    announce();
}

void SearchFieldWidget::SearchFieldWidgetPrivate::onCurrentMatchChanged()
{
    announce();
    fitDateEditor();
}

void SearchFieldWidget::SearchFieldWidgetPrivate::onReturnPressed()
{
    const Search::Filter now = q->filter(false);
    // The typed value is announced too, or the search would run without being kept.
    const bool differs = now != currentFilter;
    currentFilter = now;
    if (differs)
        emit q->changed();
    // An incomplete criterion is announced but does not start a search. When both signals go out,
    // changed comes first, so a listener has the new criterion before it is asked to search.
    if (now.isValid())
        emit q->activated();
}

// Swaps the date editor when the match moves between comparing with a date and comparing with an
// age. It does nothing for the other editor types.
void SearchFieldWidget::SearchFieldWidgetPrivate::fitDateEditor()
{
    if (!editor || editorType != QMetaType::QDate)
        return;
    const bool age = isAgeMatch(form.match->currentData().toInt());
    // Both date editors have the editor type QDate, so the widget tells them apart: the plain one
    // is a QDateEdit.
    const bool plain = qobject_cast<QDateEdit *>(editor->widget()) != nullptr;
    if (age && plain) {
        setEditor(CustomUIWidget::createFor(QMetaType::QDate, true));
    } else if (!age && !plain) {
        setEditor(CustomUIWidget::createFor(QMetaType::QDate, false));
        // The date shown and the value handed back must agree from the start.
        if (editor)
            editor->setValue(QDate::currentDate());
    }
    // The factory may have returned null; type 0 goes with having no editor.
    if (!editor)
        editorType = 0;
}

// Shows a criterion in the row: finds or adds its field, selects it, then sets the match and last
// the value. The order matters, because each selection runs the handler that prepares the next
// part. Before populate() the criterion is just remembered, and the rebuild() there loads it.
void SearchFieldWidget::SearchFieldWidgetPrivate::loadFilter(const Search::Filter &filter)
{
    // Needed for more than silence: rebuild() passes currentFilter itself as the argument, and an
    // announcement on the way would overwrite the criterion being loaded.
    updating = true;
    currentFilter = filter;
    if (!populated) {
        updating = false;
        return;
    }
    int found = -1;
    for (int i = 0; i < choices.size() && found < 0; ++i) {
        if (choices.at(i).field == filter.field)
            found = i;
    }
    if (found < 0 && !filter.field.customField.isEmpty()) {
        const QList<Kelm::CustomMetaDataFieldData> &fields = CustomUI::instance()->currentTemplate().fields();
        for (const Kelm::CustomMetaDataFieldData &custom : fields) {
            if (custom.dbKey() != filter.field.customField)
                continue;
            qDebug() << "search filter is not part of current template - adding stub";
            FieldChoice choice;
            // offer() refuses a field outside the searched groups. The criterion then goes on to
            // the fallback below, which does not look at groups.
            if (customChoice(custom, &choice) && offer(choice))
                found = choices.size() - 1;
            break;
        }
    }
    if (found < 0 && filter.isValid()) {
        // Neither offered nor a field of the template: shown as stored, so that a
        // saved search keeps what it searched for until the user changes it.
        qWarning() << "SearchFieldWidget: the stored criterion's field is not offered; shown as stored:"
                   << filter.field;
        // Added past offer(), so neither the groups nor a name already taken can keep it out. It
        // stands at the end of the sorted list and lasts until the next rebuild().
        choices.append(storedChoice(filter));
        found = choices.size() - 1;
    }
    refillFields();
    if (found < 0) {
        // Reached for an empty criterion whose field is not in the list. refillFields() has
        // selected row 0 without a signal, so the handler is called by hand, and with updating off
        // it can announce the criterion the row now shows.
        updating = false;
        onCurrentFieldChanged();
        return;
    }
    // refillFields() leaves row 0 selected, and selecting row 0 again would send no signal. Going
    // through -1, for which the handler stops early, makes sure that the second call sets up the
    // editor and matches even when found is 0.
    form.field->setCurrentIndex(-1);
    form.field->setCurrentIndex(found);
    // The list searched here is the one refillMatches() made for the field just selected.
    int match = form.match->findData(int(filter.match), Qt::UserRole, Qt::MatchExactly);
    if (match < 0 && filter.isValid() && hasChoice()) {
        qWarning() << "SearchFieldWidget: the stored match is not offered for the field; shown as stored:"
                   << Search::matchAsString(filter.match);
        // Example: a stored "contains the word" on a text field is not among the six matches
        // offered, so it is added as the seventh and selected at index 6.
        addMatch(filter.match);
        match = form.match->count() - 1;
    }
    if (match >= 0) {
        // Comes before the value: for an age match this signal makes fitDateEditor() swap in the
        // relative editor, and a value set earlier would be lost with the old one.
        form.match->setCurrentIndex(match);
        if (editor) {
            // A stored colour no palette holds is offered too, or it would read back as another.
            if (auto *button = qobject_cast<ColorButton *>(editor->widget())) {
                QList<QColor> colours = NLE::allMarkerColours();
                const QColor stored = ColorCustomUI::toColor(filter.value);
                if (stored.isValid() && !colours.contains(stored)) {
                    colours.append(stored);
                    button->setColors(colours);
                }
            }
            editor->setValue(filter.value);
        }
    }
    updating = false;
}

// Gives the everyday word for a marker colour, or an empty text if there is none. The comparison
// is exact: #ff0000 is "red", while #fe0000 has no word and filterText() shows its code.
QString SearchFieldWidget::SearchFieldWidgetPrivate::colourWord(const QColor &colour)
{
    const struct {
        QColor colour;
        const char *word;
    } words[] = {
        {QColor(Qt::red), QT_TR_NOOP("red")},          {QColor(QStringLiteral("orange")), QT_TR_NOOP("orange")},
        {QColor(Qt::yellow), QT_TR_NOOP("yellow")},    {QColor(Qt::green), QT_TR_NOOP("green")},
        {QColor(Qt::cyan), QT_TR_NOOP("cyan")},        {QColor(Qt::blue), QT_TR_NOOP("blue")},
        {QColor(Qt::darkMagenta), QT_TR_NOOP("purple")}, {QColor(Qt::magenta), QT_TR_NOOP("pink")},
        {QColor(Qt::white), QT_TR_NOOP("white")},      {QColor(Qt::black), QT_TR_NOOP("black")},
    };
    for (const auto &named : words) {
        // The table holds the words untranslated, marked for the translators; the lookup happens
        // here, in the language in use at the time of the call.
        if (named.colour == colour)
            return tr(named.word);
    }
    return QString();
}

// Builds the row without any fields: those come with populate(), so the owner can first set
// groups, template fields and media spaces.
SearchFieldWidget::SearchFieldWidget(QWidget *parent, Qt::WindowFlags flags)
    : QFrame(parent, flags), d(new SearchFieldWidgetPrivate(this))
{
    d->setupForm();
    connect(d->form.add, &QPushButton::clicked, this, &SearchFieldWidget::addClicked);
    connect(d->form.remove, &QPushButton::clicked, this, &SearchFieldWidget::removeClicked);
    connect(d->form.field, QOverload<int>::of(&QComboBox::currentIndexChanged), d,
            &SearchFieldWidgetPrivate::onCurrentFieldChanged);
    connect(d->form.match, QOverload<int>::of(&QComboBox::currentIndexChanged), d,
            &SearchFieldWidgetPrivate::onCurrentMatchChanged);
    for (Search::Match match :
         {Search::CONTAINS, Search::EQUAL_TO, Search::BEGINS_WITH, Search::ENDS_WITH, Search::DOES_NOT_CONTAIN})
        d->addMatch(match);
    // From here on, changes in the row are announced.
    d->updating = false;
}

SearchFieldWidget::~SearchFieldWidget()
{
    // The editor's widget is a child of this frame: the editor goes first.
    delete d->editor;
    // Cleared because the private object, destroyed later as a child, deletes this pointer too.
    d->editor = nullptr;
}

void SearchFieldWidget::setCustomFields(const QList<Kelm::CustomMetaDataFieldData> &fields)
{
    d->customFields = fields;
    // Runs on every call, without comparing the fields with the earlier ones as setGroups() does
    // with its groups.
    d->rebuild();
}

void SearchFieldWidget::setMediaSpaceNames(const QStringList &names)
{
    d->mediaSpaceNames = names;
    // If the media space field is the one shown, its editor gets the new names directly. The names
    // serve as both values and labels.
    if (d->editor && d->hasChoice() && d->currentChoice().field.customField.isEmpty()
        && d->currentChoice().field.fixedField == Search::MEDIA_SPACES_NAMES)
        d->editor->setDefaults(names, names);
    d->rebuild();
}

void SearchFieldWidget::setGroups(const QList<Search::Group> &groups)
{
    // Unchanged groups skip the rebuild, which would set up the list, the selection and the editor
    // all over again.
    if (groups == d->groups)
        return;
    d->groups = groups;
    d->rebuild();
}

void SearchFieldWidget::setExtraFields(bool extra)
{
    if (extra == d->extraFields)
        return;
    d->extraFields = extra;
    d->rebuild();
}

// Makes the list of fields for the first time. From now on each setter that changes something
// rebuilds it at once, and a criterion passed to setFilter() earlier is shown now.
void SearchFieldWidget::populate()
{
    d->populated = true;
    d->rebuild();
}

void SearchFieldWidget::setFilter(const Search::Filter &filter)
{
    d->loadFilter(filter);
}

// Reads the criterion from the widgets as they stand, not from currentFilter. Unless
// allowIncomplete is set, a value not yet fit for searching gives an empty filter instead of half
// a criterion.
Search::Filter SearchFieldWidget::filter(bool allowIncomplete) const
{
    if (!d->hasChoice()) {
        qWarning() << "SearchFieldWidget::filter: invalid search field";
        return Search::Filter();
    }
    const FieldChoice &choice = d->currentChoice();
    // Without an editor there is no value to judge, so the field is returned with an empty one,
    // whatever allowIncomplete says.
    if (!d->editor)
        return Search::Filter(choice.field, Search::EQUAL_TO, QVariant());
    const QVariant value = d->editor->value();
    // With no match selected the filter carries 0, which is none of the matches.
    const int match = d->form.match->currentIndex() < 0 ? 0 : d->form.match->currentData().toInt();
    if (!allowIncomplete) {
        // Example for a text field left empty: "contains" gives an empty filter, while "is" gives
        // a criterion that looks for an empty field.
        if (!value.isValid())
            return Search::Filter();
        if (d->editorType == QMetaType::QTime && !value.toTime().isValid())
            return Search::Filter();
        // An empty text asks only for "is empty" or "is not empty".
        if (d->editorType == QMetaType::QString && value.toString().isEmpty() && match != Search::EQUAL_TO
            && match != Search::IS_NOT_EQUAL_TO)
            return Search::Filter();
    }
    return Search::Filter(choice.field, Search::Match(match), value);
}

// Puts the criterion into words for display, for instance "Scene is 12". It returns an empty text
// when there is no usable value.
QString SearchFieldWidget::filterText() const
{
    if (!d->editor)
        return QString();
    const QVariant value = d->editor->value();
    if (!value.isValid())
        return QString();
    // Stricter than filter(): an empty text gives no wording even with "is" or "is not", where
    // filter() does return a criterion.
    if (d->editorType == QMetaType::QString && value.toString().isEmpty())
        return QString();
    if (d->editorType == QMetaType::QTime && !value.toTime().isValid())
        return QString();
    if (!d->hasChoice()) {
        qWarning() << "SearchFieldWidget::filter: invalid search field";
        return QString();
    }
    const FieldChoice &choice = d->currentChoice();
    const QString matchText = d->form.match->currentText();
    QString valueText = value.toString();
    // A colour is shown by its word if it has one and otherwise by its code, such as "#fe0000".
    // The value may also arrive in another form that converts to a colour.
    if (d->editorType == QMetaType::QColor) {
        QColor colour;
        if (value.userType() == QMetaType::QColor)
            colour = value.value<QColor>();
        else if (value.canConvert<QColor>())
            colour = value.value<QColor>();
        const QString word = SearchFieldWidgetPrivate::colourWord(colour);
        valueText = word.isEmpty() ? colour.name() : word;
    } else if (d->editorType == QMetaType::QDate && isAgeMatch(d->form.match->currentData().toInt())) {
        // An age is shown as a date worked out from today's date at the moment of the call, so the
        // wording is not fixed.
        valueText = RelativeDateCustomUI::before(QDate::currentDate(), value.toDate()).toString(Qt::TextDate);
    }
    // The three texts go in with a single arg() call, which replaces the places in one pass: a
    // "%2" typed into the value stays as it is. Chained calls would replace it.
    return QStringLiteral("%1 %2 %3").arg(choice.name, matchText, valueText);
}

// A copy of the list in the order shown, including entries loadFilter() appended for a stored
// criterion. It is empty before populate().
QList<SearchFieldWidget::FieldChoice> SearchFieldWidget::choices() const
{
    return d->choices;
}

// Reports the stacked width whatever the present arrangement. The layout's own minimum, while the
// parts stand side by side, would keep a narrow panel from ever getting small enough for arrange()
// to stack them. The height is still that of the present arrangement.
QSize SearchFieldWidget::minimumSizeHint() const
{
    QSize size = QFrame::minimumSizeHint();
    size.setWidth(d->narrowestWidth());
    return size;
}

bool SearchFieldWidget::event(QEvent *event)
{
    // A resize, or a part that needs more room (a longer field name chosen,
    // an editor swapped), may call for another arrangement.
    const bool handled = QFrame::event(event);
    // Turning a layout causes another layout request and so another call here. That one comes to
    // the same directions, and setting a direction already in force does nothing, so it ends
    // there.
    if ((event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest) && d && d->form.horizontalLayout)
        d->arrange(width());
    return handled;
}

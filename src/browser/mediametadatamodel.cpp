/*
 * Turns media entries into the columns, titles, sort keys and texts that the models derived from
 * this base show. A column number is resolved in two ranges: the fixed columns through tables
 * indexed by position, and after them the custom columns taken from the current metadata template.
 * A subclass supplies the rows and the entry behind an index; the accessors here go through that
 * entry, and displayData formats a cell from one. The list of custom columns is shared state:
 * titles, sorting and cell values all index it with the column minus FixedColumns, so it may
 * change only inside the column signals sent by updateCustomColumns.
 */
#include "browser/mediametadatamodel.h"

#include "browser/assetdatastore.h"
#include "browser/assetentry.h"
#include "data/clipdata.h"
#include "data/searchfield.h"
#include "data/userdata.h"
#include "util/utilities.h"
#include "widgets/customui/customui.h"

#include <QDebug>
#include <QMimeData>
#include <QFileInfo>

namespace {

// Column by column, the search field that sorts it; column 21 has none.
const Search::Field columnFields[MediaMetaDataModel::FixedColumns] = {
    Search::CLIPNAME,      Search::FILE_SIZE,   Search::FRAME_SIZE,   Search::CAPTURED,
    Search::MODIFIED,      Search::FILE_TYPE,   Search::VIDEO_CODEC,  Search::FRAME_RATE,
    Search::CLIP_START_TIME, Search::CLIP_END_TIME, Search::CLIP_DURATION, Search::MEDIA_SPACES_NAMES,
    Search::DIR,           Search::FILENAME,    Search::STATUS,       Search::ASPECT_RATIO,
    Search::COMMENTS,      Search::SCENE,       Search::TAKE,         Search::TAPE,
    Search::PROJECT,       Search::NO_FIELD,
};


} // namespace

MediaMetaDataModel::MediaMetaDataModel(QObject *parent) : QAbstractItemModel(parent) {}

void MediaMetaDataModel::setViewMode(int mode)
{
    // A reset makes attached views drop their selection and expanded rows, so setting the same
    // mode again must not cause one.
    if (mode == m_viewMode)
        return;
    // A full reset is used because the mode changes what displayData returns for the name column
    // of every row: mode 2 gives a multi-line description instead of the name.
    beginResetModel();
    m_viewMode = mode;
    endResetModel();
}

// Looks only at the fixed table, so it needs no model instance and never finds a custom column.
// Returns -1 when no column sorts by the field.
int MediaMetaDataModel::columnForField(const Search::Sorting &sorting)
{
    // The table itself holds NO_FIELD for column 21, so without this check a sorting with no fixed
    // field, such as one by a custom key, would be reported as that column.
    if (sorting.fixedField == Search::NO_FIELD)
        return -1;
    for (int column = 0; column < FixedColumns; ++column) {
        if (columnFields[column] == sorting.fixedField)
            return column;
    }
    return -1;
}

// The reverse of sortingForColumn, limited to the columns this model currently has, whereas
// columnForField searches the whole fixed table. Returns -1 if none matches.
int MediaMetaDataModel::columnShowing(const Search::Sorting &sorting) const
{
    // Custom columns also carry NO_FIELD and differ only in their key, which is not compared here;
    // without this check the first such column would match any custom sorting.
    if (sorting.fixedField == Search::NO_FIELD)
        return -1;
    const int columns = columnCount();
    for (int column = 0; column < columns; ++column) {
        if (sortingForColumn(column).fixedField == sorting.fixedField)
            return column;
    }
    return -1;
}

// Safe for any number: negative, custom and too large columns all give NO_FIELD rather than
// reading past the table.
int MediaMetaDataModel::columnFieldFor(int column)
{
    return column >= 0 && column < FixedColumns ? int(columnFields[column]) : int(Search::NO_FIELD);
}

Search::Sorting MediaMetaDataModel::sortingForColumn(int column) const
{
    // Custom columns must be tested first, because their numbers also lie beyond BackupsColumn and
    // the next check would turn them into an empty sorting. With 22 fixed and two custom columns,
    // column 23 sorts by the key of custom column 1.
    if (column >= FixedColumns && column < FixedColumns + customColumnCount())
        return Search::Sorting(int(Search::NO_FIELD), customColumn(column - FixedColumns).dbKey(), 0);
    if (column < 0 || column >= BackupsColumn)
        return Search::Sorting();
    return Search::Sorting(int(columnFieldFor(column)), QString(), 0);
}

QVariant MediaMetaDataModel::columnTitle(int section) const
{
    // The order must match columnFields and the column constants, since all are used with the same
    // number. The texts are only marked for translation here; tr looks them up on each call.
    static const char *const titles[FixedColumns] = {
        QT_TR_NOOP("Name"),        QT_TR_NOOP("Size"),           QT_TR_NOOP("Res."),         QT_TR_NOOP("Captured"),
        QT_TR_NOOP("Modified"),    QT_TR_NOOP("File Type"),      QT_TR_NOOP("Codec"),        QT_TR_NOOP("Frame Rate"),
        QT_TR_NOOP("Timecode Start"), QT_TR_NOOP("Timecode End"), QT_TR_NOOP("Duration"),    QT_TR_NOOP("Media Space"),
        QT_TR_NOOP("Directory"),   QT_TR_NOOP("File Name"),      QT_TR_NOOP("Status"),       QT_TR_NOOP("Aspect Ratio"),
        QT_TR_NOOP("Comment"),     QT_TR_NOOP("Scene"),          QT_TR_NOOP("Take"),         QT_TR_NOOP("Tape"),
        QT_TR_NOOP("Project"),     QT_TR_NOOP("Backups"),
    };
    // Custom names come from the template and are shown as they are, without translation.
    if (section >= FixedColumns && section < FixedColumns + customColumnCount())
        return customColumn(section - FixedColumns).name();
    if (section < 0 || section >= FixedColumns)
        return QVariant();
    return tr(titles[section]);
}

// A drag with the clip id format is accepted even if it also carries URLs. Without that format,
// URLs cause a refusal, and a drag with neither is accepted. Null data is refused.
bool MediaMetaDataModel::acceptsDrop(const QMimeData *data)
{
    if (!data)
        return false;
    return data->hasFormat(QStringLiteral("application/clip.id.list")) || !data->hasUrls();
}

bool MediaMetaDataModel::excludeVirtualSubclips() const
{
    // Without a store the answer is false, so the model can be asked before one is set.
    return m_store && m_store->excludeVirtualSubclips();
}

namespace {

QString sizeText(const AssetEntry &entry)
{
    if (entry.statusFlags() & MediaMetaDataModel::recordingFlag)
        return MediaMetaDataModel::tr("Recording");
    // The clamp has to come before the unsigned cast: a size of -1 would otherwise turn into
    // 18446744073709551615 bytes.
    return Util::fileSizeText(quint64(qMax<qint64>(0, entry.fileSize())), 0, 2);
}

} // namespace

QString MediaMetaDataModel::noTimeText()
{
    return QStringLiteral("--:--:--:--");
}

QStringList MediaMetaDataModel::locationLines(const AssetEntry &entry, const QString &archiveMark)
{
    const Kelm::FileLocationData main = entry.mainFileLocation();
    // An existing local file wins: its absolute path is the only line, and the media space
    // locations are not listed at all.
    if (main.fileInfo().exists())
        return {main.fileInfo().absoluteFilePath()};
    const QString user = Kelm::UserData::current().username();
    QStringList lines;
    auto add = [&lines, &user](const QList<Kelm::LocationData> &locations, const QString &mark) {
        for (const Kelm::LocationData &location : locations) {
            QString line = QStringLiteral("%1/%2").arg(location.mediaSpaceName(), location.relativeMediaPath(user));
            // The space is added only together with a mark, so present locations get no trailing
            // blank. A gone one reads like "Space/folder/clip.mov [deleted]".
            if (!mark.isEmpty())
                line += QLatin1Char(' ') + mark;
            lines.append(line);
        }
    };
    // Present locations come first, then gone, then archived ones; the caller chooses only the
    // archive mark. The result is empty if there are no locations of any kind.
    add(main.locations(), QString());
    add(main.goneLocations(), QStringLiteral("[deleted]"));
    add(main.archiveLocations(), archiveMark);
    return lines;
}

QString MediaMetaDataModel::listDescription(const AssetEntry &entry) const
{
    const QString lines = locationLines(entry, QStringLiteral("[archived]")).join(QLatin1Char('\n'));
    const QString size = sizeText(entry);
    if (entry.clip()) {
        // The codec and frame size are shown only when both dimensions are known; otherwise the
        // last line is the duration from start to end timecode. All values go into one arg call,
        // so a "%2" inside a clip name is not taken for a placeholder.
        if (entry.frameWidth() >= 1 && entry.frameHeight() >= 1)
            return tr("%1\n%2\n%3\n%4 (%5 x %6)")
                .arg(entry.name(), lines, size, entry.videoCodecName(), QString::number(entry.frameWidth()),
                     QString::number(entry.frameHeight()));
        return tr("%1\n%2\n%3\n%4")
            .arg(entry.name(), lines, size,
                 Media::Timecode::durationTo(entry.startTimecode(), entry.endTimecode()).toString(2));
    }
    // The pattern skips %4, which works because a multi-argument arg call fills placeholders in
    // ascending order: %5 gets the fourth value, the width, and %6 the height. Splitting it up or
    // renumbering needs care, also in translations.
    if (entry.image())
        return tr("%1\n%2\n%3 (%5 x %6)")
            .arg(entry.name(), lines, size, QString::number(entry.frameWidth()), QString::number(entry.frameHeight()));
    if (entry.file())
        return tr("%1\n%2\n%3").arg(entry.name(), lines, size);
    return entry.name();
}

void MediaMetaDataModel::updateCustomColumns()
{
    const int old = m_customColumns.size();
    QList<Kelm::CustomMetaDataFieldData> columns;
    const Kelm::CustomConfiguration &current = CustomUI::instance()->currentTemplate();
    // With no valid template the new list stays empty, so all custom columns are removed below.
    if (current.isValid()) {
        qDebug() << "FileModel: using template:" << current.name();
        for (const Kelm::CustomMetaDataFieldData &field : current.fieldsExtending(0)) {
            // Map fields get no column; displayData flattens only lists into text.
            if (field.type() == QVariant::Map)
                continue;
            qDebug() << "Adding custom column:" << field.name() << field.type();
            columns.append(field);
        }
    }
    // Only the difference in count is announced, always at the end of the columns. With 22 fixed
    // columns, going from 3 to 5 custom ones inserts columns 25 to 26, and going back removes the
    // same two.
    const int now = columns.size();
    if (old < now)
        beginInsertColumns(QModelIndex(), FixedColumns + old, FixedColumns + now - 1);
    else if (old > now)
        beginRemoveColumns(QModelIndex(), FixedColumns + now, FixedColumns + old - 1);
    // The list must be replaced between the begin and end calls, so that views see the old column
    // count before and the new one after.
    m_customColumns = columns;
    if (old < now)
        endInsertColumns();
    else if (old > now)
        endRemoveColumns();
}

// Works in two stages: the first switch covers columns the entry can answer by itself, the second
// those that are reached only when the entry has an asset. An unknown column gives an empty
// QVariant.
QVariant MediaMetaDataModel::displayData(const AssetEntry &entry, int column) const
{
    const bool recording = entry.statusFlags() & recordingFlag;
    switch (column) {
    case NameColumn:
        return m_viewMode == 2 ? listDescription(entry) : entry.name();
    case SizeColumn:
        return sizeText(entry);
    case ResolutionColumn:
        if (entry.frameWidth() < 1 || entry.frameHeight() < 1)
            return QStringLiteral("-");
        return QStringLiteral("%1 x %2").arg(entry.frameWidth()).arg(entry.frameHeight());
    case CapturedColumn:
        return entry.captured().toLocalTime();
    case ModifiedColumn:
        return entry.modified().toLocalTime();
    case FileTypeColumn:
        return entry.formatName().toUpper();
    case CodecColumn:
        return entry.videoCodecName();
    case FrameRateColumn: {
        const Media::FrameRate rate = entry.startTimecode().frameRate();
        return rate.isNull() ? QStringLiteral("-") : rate.toDisplayString();
    }
    case StartColumn:
        return entry.startTimecode().toString(4);
    case EndColumn:
        // While a clip is being recorded its end is not fixed yet, so the end and duration show
        // dashes; the start timecode is shown as usual.
        return recording ? noTimeText() : entry.endTimecode().toString(4);
    case DurationColumn:
        return recording ? noTimeText() : entry.duration().toString(4);
    case MediaSpaceColumn:
        return entry.mediaSpaceNames().join(QStringLiteral(", "));
    case DirectoryColumn:
        return entry.folderNames().join(QStringLiteral(", "));
    case FileNameColumn:
        return entry.mainFileLocation().fileName();
    case StatusColumn:
        return Kelm::ClipData::statusText(entry.statusFlags());
    case AspectRatioColumn: {
        const Media::AspectRatio ratio = entry.aspectRatio();
        return ratio.isValid() ? ratio.toRatioString() : QStringLiteral("-");
    }
    default:
        break;
    }
    // Guards the asset dereferences below, for the comment and for the custom values.
    if (!entry.asset())
        return QVariant();
    switch (column) {
    case CommentColumn:
        return entry.asset()->assetData()->comment();
    case SceneColumn:
        return entry.scene();
    case TakeColumn:
        return entry.take();
    case TapeColumn:
        return entry.tape();
    case ProjectColumn:
        return entry.project();
    case BackupsColumn:
        return entry.storageNames().join(QStringLiteral(", "));
    default:
        break;
    }
    // Checked against the list itself because at() requires a valid index.
    if (column < FixedColumns || column >= FixedColumns + m_customColumns.size())
        return QVariant();
    const QVariant value = entry.asset()->assetData()->customValue(m_customColumns.at(column - FixedColumns).dbKey());
    // List values are joined into one text, so ["A", "B"] shows as "A, B". Other types stay as
    // they are and keep their own type in the variant.
    if (value.type() == QVariant::StringList || value.type() == QVariant::List)
        return value.toStringList().join(QStringLiteral(", "));
    return value;
}

namespace {

// Shared path of the accessors below: an invalid index or an entry that is not listed gives a
// default-constructed T, such as an empty string. The result is converted to T by value, so it
// does not refer to the local entry. T must be named by the caller, as it cannot be deduced.
template<typename T, typename F>
T readEntry(const MediaMetaDataModel *model, const QModelIndex &index, F read)
{
    if (!index.isValid())
        return T();
    const AssetEntry entry = model->entry(index);
    return entry.isListed() ? T(read(entry)) : T();
}

} // namespace

QString MediaMetaDataModel::videoCodecName(const QModelIndex &index) const
{
    return readEntry<QString>(this, index, [](const AssetEntry &e) { return e.videoCodecName(); });
}

QString MediaMetaDataModel::mediaSpaceNames(const QModelIndex &index) const
{
    return readEntry<QString>(this, index, [](const AssetEntry &e) { return e.mediaSpaceNames().join(", "); });
}

// The folder tree model overrides this one, so code holding a base pointer may get a different
// answer there.
QString MediaMetaDataModel::directories(const QModelIndex &index) const
{
    return readEntry<QString>(this, index, [](const AssetEntry &e) { return e.folderNames().join(", "); });
}

QString MediaMetaDataModel::fileName(const QModelIndex &index) const
{
    return readEntry<QString>(this, index, [](const AssetEntry &e) { return e.mainFileLocation().fileName(); });
}

// Does not use readEntry, whose default for int would be 0; here -1 marks an index without a
// listed entry. The height follows the same rule.
int MediaMetaDataModel::frameWidth(const QModelIndex &index) const
{
    const AssetEntry entry = index.isValid() ? this->entry(index) : AssetEntry();
    return entry.isListed() ? entry.frameWidth() : -1;
}

int MediaMetaDataModel::frameHeight(const QModelIndex &index) const
{
    const AssetEntry entry = index.isValid() ? this->entry(index) : AssetEntry();
    return entry.isListed() ? entry.frameHeight() : -1;
}

Media::AspectRatio MediaMetaDataModel::aspectRatio(const QModelIndex &index) const
{
    return readEntry<Media::AspectRatio>(this, index, [](const AssetEntry &e) { return e.aspectRatio(); });
}

Media::Timecode MediaMetaDataModel::duration(const QModelIndex &index) const
{
    return readEntry<Media::Timecode>(this, index, [](const AssetEntry &e) { return e.duration(); });
}

QString MediaMetaDataModel::fileType(const QModelIndex &index) const
{
    return readEntry<QString>(this, index, [](const AssetEntry &e) { return e.fileTypeName(); });
}

QString MediaMetaDataModel::comment(const QModelIndex &index) const
{
    return readEntry<QString>(this, index, [](const AssetEntry &e) { return e.asset()->assetData()->comment(); });
}

// Gives the names as a list, while the backups column in displayData joins the same names with
// commas.
QStringList MediaMetaDataModel::storageNames(const QModelIndex &index) const
{
    return readEntry<QStringList>(this, index, [](const AssetEntry &e) { return e.storageNames(); });
}

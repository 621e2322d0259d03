/*
 * Turns the rows and columns of an item model into an HTML page in a temporary file, or into plain
 * text in fixed-width columns. The page is made in two steps: readHtmlRows copies everything
 * needed out of the model, and writeHtmlFile builds the document from that copy without touching
 * the model. Both exports choose rows and columns through the same helpers, where a null index
 * list means the whole table and an empty one means nothing. Page and pictures are saved through
 * keptTemporaryFile, which answers a failure with an empty path.
 */
#include "nle/dragexport.h"

#include "util/dom.h"

#include <QAbstractItemModel>
#include <QBuffer>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QImage>
#include <QLocale>
#include <QPixmap>
#include <QSet>
#include <QTemporaryFile>
#include <QTextStream>

namespace {

const char styleText[] = "\n"
                         "body        { background: #FFFFFF; font-family: Arial,Verdana,Helvetica; color:#666; }\n"
                         "th,td,table { border: 1px solid #CCC; border-collapse: collapse; }\n"
                         "th,tr,td    { padding: 2px 5px; }\n"
                         "th          { background: #FAFAFB; font-weight: 700; }"
                         "img         { vertical-align: middle; padding: 2px; }\n";

// Numbers come out in the order they first appear in the selection, each once: indexes in rows 2,
// 2, 0 give 2, 0.
QList<int> numbersOf(const QModelIndexList *indexes, bool rows)
{
    QList<int> numbers;
    if (!indexes)
        return numbers;
    // A whole-table selection has rows times columns indexes: the seen set
    // keeps this linear.
    QSet<int> seen;
    for (const QModelIndex &index : *indexes) {
        const int n = rows ? index.row() : index.column();
        if (!seen.contains(n)) {
            seen.insert(n);
            numbers.append(n);
        }
    }
    return numbers;
}

QList<int> upTo(int count)
{
    QList<int> numbers;
    for (int i = 0; i < count; ++i)
        numbers.append(i);
    return numbers;
}

QString displayText(const QVariant &value)
{
    if (value.userType() == QMetaType::QDateTime)
        return QLocale::system().toString(value.toDateTime(), QLocale::LongFormat);
    return value.toString();
}

// The test looks at the variant's type, not its content, so a null picture counts as one too.
bool isImage(const QVariant &decoration)
{
    return decoration.userType() == QMetaType::QImage || decoration.canConvert<QPixmap>();
}

// QDomElement is a handle to a shared node, so callers can go on setting attributes and adding
// children through the returned copy after it is in the tree.
QDomElement append(QDomDocument &document, QDomElement &parent, const QString &tag)
{
    QDomElement element = document.createElement(tag);
    parent.appendChild(element);
    return element;
}

// The page and its pictures outlive the drag and the run: a mail or a document
// the page was dropped into still shows its pictures, which it links by path,
// after the logger has quit. A new name of the system's temporary folder,
// created exclusively and readable by the user only.
QString keptTemporaryFile(const QString &suffix, const QByteArray &bytes)
{
    // A temporary folder that does not exist reads as an empty path, which
    // would put the file into the working folder.
    const QString folder = QDir::tempPath();
    QTemporaryFile file(QDir(folder).filePath(QStringLiteral("XXXXXX.") + suffix));
    // Without this the destructor would delete the file as the function returns.
    file.setAutoRemove(false);
    if (folder.isEmpty()) {
        qWarning().noquote() << " - failed to open temporary file"
                             << QDir::cleanPath(qEnvironmentVariable("TMPDIR") + QStringLiteral("/XXXXXX.") + suffix);
        return QString();
    }
    if (!file.open()) {
        qWarning().noquote() << " - failed to open temporary file" << file.fileTemplate();
        return QString();
    }
    // Writes are buffered, so a full disk may show only at the flush; both are checked. As
    // automatic removal is off, the incomplete file has to be removed by hand.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        qWarning().noquote() << " - failed to write temporary file" << file.fileName();
        file.remove();
        return QString();
    }
    return file.fileName();
}

void appendPicture(QDomDocument &document, QDomElement &parent, const QImage &image)
{
    // A cell without a picture gets no element and no file.
    if (image.isNull())
        return;
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    const QString path = keptTemporaryFile(QStringLiteral("png"), png);
    QDomElement img = append(document, parent, QStringLiteral("img"));
    img.setAttribute(QStringLiteral("src"), QStringLiteral("file://") + path);
}

} // namespace

QList<int> rowsOfIndexes(const QModelIndexList *indexes) { return numbersOf(indexes, true); }

QList<int> columnsOfIndexes(const QModelIndexList *indexes) { return numbersOf(indexes, false); }

// The order and any repeats of the wanted list are kept: 4, 1, 9 against 0 to 4 gives 4, 1.
QList<int> keepListedNumbers(const QList<int> &wanted, const QList<int> &allowed)
{
    QList<int> kept;
    const QSet<int> allowedSet(allowed.cbegin(), allowed.cend());
    for (int n : wanted) {
        if (allowedSet.contains(n))
            kept.append(n);
    }
    return kept;
}

QList<int> rowsToExport(const QAbstractItemModel *model, const QModelIndexList *indexes)
{
    const QList<int> all = upTo(model ? model->rowCount() : 0);
    // Selected rows keep the order of the selection rather than the model's. Numbers the model no
    // longer has are dropped, so an outdated selection asks for no row beyond the end.
    return indexes ? keepListedNumbers(rowsOfIndexes(indexes), all) : all;
}

QList<int> columnsToExport(const QAbstractItemModel *model, const QModelIndexList *indexes)
{
    const QList<int> all = upTo(model ? model->columnCount() : 0);
    return indexes ? keepListedNumbers(columnsOfIndexes(indexes), all) : all;
}

QList<int> textColumnsToExport(const QAbstractItemModel *model, const QModelIndexList *indexes)
{
    // With no row to judge by, the columns are taken as for HTML, and the headers still appear.
    if (!model || model->rowCount() == 0)
        return columnsToExport(model, indexes);
    QList<int> text;
    for (int c = 0; c < model->columnCount(); ++c) {
        // The model's first row decides for the whole column, even when that row is not selected.
        // A column whose first cell cannot be read as a string is left out.
        if (model->data(model->index(0, c), Qt::DisplayRole).canConvert<QString>())
            text.append(c);
    }
    return indexes ? keepListedNumbers(columnsOfIndexes(indexes), text) : text;
}

void appendMultiLineText(QDomDocument &document, QDomElement &parent, const QString &text)
{
    // Empty lines are skipped, so "a", an empty line and "b" give a single break between a and b,
    // and a trailing newline gives none.
    const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (int i = 0; i < lines.size(); ++i) {
        if (i > 0)
            append(document, parent, QStringLiteral("br"));
        // Text nodes are escaped when the document is written, so a cell holding "<b>" shows those
        // characters.
        parent.appendChild(document.createTextNode(lines.at(i)));
    }
}

void appendImageElement(QDomDocument &document, QDomElement &parent, const QImage &image)
{
    appendPicture(document, parent, image);
}

void appendPixmapElement(QDomDocument &document, QDomElement &parent, const QPixmap &pixmap)
{
    if (!pixmap.isNull())
        appendPicture(document, parent, pixmap.toImage());
}

// Takes the snapshot for writeHtmlFile. The picture flags, the cells of each row and the headers,
// if there are any, run in the order of the chosen columns, so one position means the same column
// in all of them.
HtmlRows readHtmlRows(const QAbstractItemModel *model, const QModelIndexList *indexes, const QString &title)
{
    HtmlRows read;
    read.title = title;
    if (!model)
        return read;
    const QList<int> rows = rowsToExport(model, indexes);
    const QList<int> columns = columnsToExport(model, indexes);
    bool anyHeader = false;
    for (int c : columns) {
        bool pictures = false;
        for (int r : rows) {
            const QModelIndex index = model->index(r, c);
            // One chosen row with both a picture and a text is enough to make this a picture
            // column. A column with pictures alone stays a single cell wide.
            if (isImage(model->data(index, Qt::DecorationRole))
                && model->data(index, Qt::DisplayRole).canConvert<QString>()) {
                pictures = true;
                break;
            }
        }
        read.pictureColumns.append(pictures);
        const QString header = model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        anyHeader = anyHeader || !header.isEmpty();
        read.headers.append(header);
    }
    // If no column has a header the list is emptied and the page gets no header row. Otherwise
    // blank headers stay, since dropping them would shift the others.
    if (!anyHeader)
        read.headers.clear();
    for (int r : rows) {
        QList<HtmlRows::Cell> cells;
        for (int c : columns) {
            const QModelIndex index = model->index(r, c);
            HtmlRows::Cell cell;
            // Pixmaps belong to the window's thread: the page takes images.
            const QVariant decoration = model->data(index, Qt::DecorationRole);
            // QImage is tested first because QVariant can also convert it to a pixmap, which would
            // be a needless detour.
            if (decoration.userType() == QMetaType::QImage)
                cell.picture = decoration.value<QImage>();
            else if (decoration.canConvert<QPixmap>())
                cell.picture = decoration.value<QPixmap>().toImage();
            const QVariant display = model->data(index, Qt::DisplayRole);
            cell.hasText = display.canConvert<QString>();
            if (cell.hasText)
                cell.text = displayText(display);
            cells.append(cell);
        }
        read.rows.append(cells);
    }
    return read;
}

QString writeHtmlFile(const HtmlRows &read)
{
    QDomDocument document(QDomImplementation().createDocumentType(QStringLiteral("HTML"), QString(), QString()));
    // The root element is attached directly, as append takes an element for its parent and not the
    // document.
    QDomElement html = document.createElement(QStringLiteral("html"));
    document.appendChild(html);
    QDomElement head = append(document, html, QStringLiteral("head"));
    append(document, head, QStringLiteral("meta")).setAttribute(QStringLiteral("charset"), QStringLiteral("UTF-8"));
    if (!read.title.isEmpty())
        append(document, head, QStringLiteral("title")).appendChild(document.createTextNode(read.title));
    QDomElement style = append(document, head, QStringLiteral("style"));
    style.setAttribute(QStringLiteral("type"), QStringLiteral("text/css"));
    style.appendChild(document.createTextNode(QString::fromLatin1(styleText)));
    QDomElement body = append(document, html, QStringLiteral("body"));
    if (!read.title.isEmpty())
        append(document, body, QStringLiteral("h3")).appendChild(document.createTextNode(read.title));
    QDomElement table = append(document, body, QStringLiteral("table"));

    if (!read.headers.isEmpty()) {
        QDomElement tr = append(document, table, QStringLiteral("tr"));
        for (int i = 0; i < read.headers.size(); ++i) {
            QDomElement th = append(document, tr, QStringLiteral("th"));
            th.appendChild(document.createTextNode(read.headers.at(i)));
            // The header spans the picture cell and the text cell beneath it. With one picture
            // column and one plain column, each row has three cells and the headers cover two plus
            // one.
            if (read.pictureColumns.value(i))
                th.setAttribute(QStringLiteral("colspan"), QStringLiteral("2"));
        }
    }
    for (const QList<HtmlRows::Cell> &cells : read.rows) {
        QDomElement tr = append(document, table, QStringLiteral("tr"));
        for (int i = 0; i < cells.size(); ++i) {
            const HtmlRows::Cell &cell = cells.at(i);
            QDomElement td = append(document, tr, QStringLiteral("td"));
            appendPicture(document, td, cell.picture);
            QDomElement textCell = td;
            // The second cell is added in every row of a picture column, even where this row has
            // no picture, or the texts would slip out of line with the header.
            if (read.pictureColumns.value(i))
                textCell = append(document, tr, QStringLiteral("td"));
            if (cell.hasText)
                appendMultiLineText(document, textCell, cell.text);
        }
    }
    // The page is saved last, when the pictures have been saved and their paths are in the links.
    return keptTemporaryFile(QStringLiteral("html"), Util::Dom::documentBytes(document));
}

QString exportToHTMLFile(const QAbstractItemModel *model, const QModelIndexList *indexes, const QString &title)
{
    qDebug() << "exportToHTMLFile:" << model << title;
    // writeHtmlFile would turn an empty snapshot into a page with an empty table, so a missing
    // model is stopped here and no file is made.
    if (!model)
        return QString();
    return writeHtmlFile(readHtmlRows(model, indexes, title));
}

QString exportToPlainText(const QAbstractItemModel *model, const QModelIndexList *indexes)
{
    if (!model)
        return QString();
    const QList<int> columns = textColumnsToExport(model, indexes);
    const QList<int> rows = rowsToExport(model, indexes);
    QString text;
    QTextStream stream(&text);
    stream.setFieldAlignment(QTextStream::AlignLeft);
    for (int c : columns) {
        // The width pads but never cuts: "Clip" is followed by 16 spaces, while a text over 20
        // characters pushes the rest of its line to the right.
        stream.setFieldWidth(20);
        stream << model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    }
    // The width applies to whatever is written next, so it must be back at 0 before the newline,
    // or the newline would be padded and the next line would start with spaces.
    stream.setFieldWidth(0);
    stream << '\n';
    for (int r : rows) {
        for (int c : columns) {
            stream.setFieldWidth(20);
            // A line break inside a cell would split the row, so "one" and "two" on separate lines
            // become "one, two".
            stream << displayText(model->data(model->index(r, c), Qt::DisplayRole)).replace(QLatin1Char('\n'),
                                                                                           QLatin1String(", "));
        }
        stream.setFieldWidth(0);
        stream << '\n';
    }
    stream.flush();
    return text;
}

#include "nle/dragexport.h"

#include "nle/fcpinterchange.h"

#include <QAbstractItemModel>
#include <QBuffer>
#include <QDateTime>
#include <QDebug>
#include <QImage>
#include <QLocale>
#include <QPixmap>
#include <QSet>
#include <QTextStream>

namespace {

const char styleText[] = "\n"
                         "body        { background: #FFFFFF; font-family: Arial,Verdana,Helvetica; color:#666; }\n"
                         "th,td,table { border: 1px solid #CCC; border-collapse: collapse; }\n"
                         "th,tr,td    { padding: 2px 5px; }\n"
                         "th          { background: #FAFAFB; font-weight: 700; }"
                         "img         { vertical-align: middle; padding: 2px; }\n";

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

bool isImage(const QVariant &decoration)
{
    return decoration.userType() == QMetaType::QImage || decoration.canConvert<QPixmap>();
}

QDomElement append(QDomDocument &document, QDomElement &parent, const QString &tag)
{
    QDomElement element = document.createElement(tag);
    parent.appendChild(element);
    return element;
}

void appendPicture(QDomDocument &document, QDomElement &parent, const QImage &image)
{
    if (image.isNull())
        return;
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    const QString path = NLE::FCP::writeDragFile(QStringLiteral("png"), png);
    QDomElement img = append(document, parent, QStringLiteral("img"));
    img.setAttribute(QStringLiteral("src"), QStringLiteral("file://") + path);
}

} // namespace

QList<int> rowsOfIndexes(const QModelIndexList *indexes) { return numbersOf(indexes, true); }

QList<int> columnsOfIndexes(const QModelIndexList *indexes) { return numbersOf(indexes, false); }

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
    return indexes ? keepListedNumbers(rowsOfIndexes(indexes), all) : all;
}

QList<int> columnsToExport(const QAbstractItemModel *model, const QModelIndexList *indexes)
{
    const QList<int> all = upTo(model ? model->columnCount() : 0);
    return indexes ? keepListedNumbers(columnsOfIndexes(indexes), all) : all;
}

QList<int> textColumnsToExport(const QAbstractItemModel *model, const QModelIndexList *indexes)
{
    if (!model || model->rowCount() == 0)
        return columnsToExport(model, indexes);
    QList<int> text;
    for (int c = 0; c < model->columnCount(); ++c) {
        if (model->data(model->index(0, c), Qt::DisplayRole).canConvert<QString>())
            text.append(c);
    }
    return indexes ? keepListedNumbers(columnsOfIndexes(indexes), text) : text;
}

void appendMultiLineText(QDomDocument &document, QDomElement &parent, const QString &text)
{
    const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (int i = 0; i < lines.size(); ++i) {
        if (i > 0)
            append(document, parent, QStringLiteral("br"));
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

QString exportToHTMLFile(const QAbstractItemModel *model, const QModelIndexList *indexes, const QString &title)
{
    qDebug() << "exportToHTMLFile:" << model << title;
    if (!model)
        return QString();
    const QList<int> rows = rowsToExport(model, indexes);
    const QList<int> columns = columnsToExport(model, indexes);

    QDomDocument document(QDomImplementation().createDocumentType(QStringLiteral("HTML"), QString(), QString()));
    QDomElement html = document.createElement(QStringLiteral("html"));
    document.appendChild(html);
    QDomElement head = append(document, html, QStringLiteral("head"));
    append(document, head, QStringLiteral("meta")).setAttribute(QStringLiteral("charset"), QStringLiteral("UTF-8"));
    if (!title.isEmpty())
        append(document, head, QStringLiteral("title")).appendChild(document.createTextNode(title));
    QDomElement style = append(document, head, QStringLiteral("style"));
    style.setAttribute(QStringLiteral("type"), QStringLiteral("text/css"));
    style.appendChild(document.createTextNode(QString::fromLatin1(styleText)));
    QDomElement body = append(document, html, QStringLiteral("body"));
    if (!title.isEmpty())
        append(document, body, QStringLiteral("h3")).appendChild(document.createTextNode(title));
    QDomElement table = append(document, body, QStringLiteral("table"));

    QSet<int> imageColumns;
    for (int c : columns) {
        for (int r : rows) {
            const QModelIndex index = model->index(r, c);
            if (isImage(model->data(index, Qt::DecorationRole))
                && model->data(index, Qt::DisplayRole).canConvert<QString>()) {
                imageColumns.insert(c);
                break;
            }
        }
    }
    bool anyHeader = false;
    for (int c : columns)
        anyHeader = anyHeader || !model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString().isEmpty();
    if (anyHeader) {
        QDomElement tr = append(document, table, QStringLiteral("tr"));
        for (int c : columns) {
            QDomElement th = append(document, tr, QStringLiteral("th"));
            th.appendChild(document.createTextNode(model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString()));
            if (imageColumns.contains(c))
                th.setAttribute(QStringLiteral("colspan"), QStringLiteral("2"));
        }
    }
    for (int r : rows) {
        QDomElement tr = append(document, table, QStringLiteral("tr"));
        for (int c : columns) {
            const QModelIndex index = model->index(r, c);
            QDomElement td = append(document, tr, QStringLiteral("td"));
            const QVariant decoration = model->data(index, Qt::DecorationRole);
            if (decoration.userType() == QMetaType::QImage)
                appendImageElement(document, td, decoration.value<QImage>());
            else if (decoration.canConvert<QPixmap>())
                appendPixmapElement(document, td, decoration.value<QPixmap>());
            QDomElement textCell = td;
            if (imageColumns.contains(c))
                textCell = append(document, tr, QStringLiteral("td"));
            const QVariant display = model->data(index, Qt::DisplayRole);
            if (display.canConvert<QString>())
                appendMultiLineText(document, textCell, displayText(display));
        }
    }
    const QString path = NLE::FCP::writeDragFile(QStringLiteral("html"), document.toByteArray(4));
    if (path.isEmpty())
        qWarning() << " - failed to open temporary file" << "html";
    return path;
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
        stream.setFieldWidth(20);
        stream << model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    }
    stream.setFieldWidth(0);
    stream << '\n';
    for (int r : rows) {
        for (int c : columns) {
            stream.setFieldWidth(20);
            stream << displayText(model->data(model->index(r, c), Qt::DisplayRole)).replace(QLatin1Char('\n'),
                                                                                           QLatin1String(", "));
        }
        stream.setFieldWidth(0);
        stream << '\n';
    }
    stream.flush();
    return text;
}

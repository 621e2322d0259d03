#pragma once

#include <QDomDocument>
#include <QDomElement>
#include <QImage>
#include <QList>
#include <QModelIndexList>
#include <QString>
#include <QStringList>

class QAbstractItemModel;
class QImage;
class QPixmap;

//! The rows dragged out of a table onto a text or document target: an HTML
//! page (a file of the system's temporary folder, pictures beside it, kept
//! after the run for the documents that link them) and a plain-text
//! rendering. Only the model's generic interface is used.

//! What the page shows of the rows, read from the model: plain values any
//! thread may write out.
struct HtmlRows
{
    struct Cell
    {
        QImage picture;
        bool hasText = false;
        QString text;
    };
    QString title;
    //! Empty when no column has a header text.
    QStringList headers;
    //! Per exported column: whether it shows pictures beside its texts.
    QList<bool> pictureColumns;
    QList<QList<Cell>> rows;
};

//! Reads the rows on the model's thread; cheap, no file is written.
HtmlRows readHtmlRows(const QAbstractItemModel *model, const QModelIndexList *indexes, const QString &title);
//! Writes the page and its pictures; any thread. The path of the page, empty
//! on failure.
QString writeHtmlFile(const HtmlRows &rows);
//! The path of the written page; empty on failure or without a model.
QString exportToHTMLFile(const QAbstractItemModel *model, const QModelIndexList *indexes, const QString &title);
QString exportToPlainText(const QAbstractItemModel *model, const QModelIndexList *indexes);

QList<int> rowsToExport(const QAbstractItemModel *model, const QModelIndexList *indexes);
QList<int> columnsToExport(const QAbstractItemModel *model, const QModelIndexList *indexes);
QList<int> textColumnsToExport(const QAbstractItemModel *model, const QModelIndexList *indexes);
QList<int> rowsOfIndexes(const QModelIndexList *indexes);
QList<int> columnsOfIndexes(const QModelIndexList *indexes);
QList<int> keepListedNumbers(const QList<int> &wanted, const QList<int> &allowed);
void appendMultiLineText(QDomDocument &document, QDomElement &parent, const QString &text);
void appendImageElement(QDomDocument &document, QDomElement &parent, const QImage &image);
void appendPixmapElement(QDomDocument &document, QDomElement &parent, const QPixmap &pixmap);

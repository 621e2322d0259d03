#pragma once

#include <QDomDocument>
#include <QDomElement>
#include <QList>
#include <QModelIndexList>
#include <QString>

class QAbstractItemModel;
class QImage;
class QPixmap;

//! The rows dragged out of a table onto a text or document target: an HTML
//! page (a file of the run's private drag folder, pictures beside it) and a
//! plain-text rendering. Only the model's generic interface is used.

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

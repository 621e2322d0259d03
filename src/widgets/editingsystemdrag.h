#pragma once

#include "media/timecode.h"

#include <QModelIndexList>
#include <QString>
#include <QStringList>

#include <functional>

//! How panels below the editing-system export ask it for the files of a drag
//! (a dragged range, an HTML page of dragged rows): the export registers the
//! makers at start-up; until then drags carry no such file.
namespace EditingSystemDrag {

//! The path of the file made for the clip's range (a log entry's when its id
//! is valid, else a plain subclip); empty when none was made.
using RangeFile = std::function<QString(int clipId, int logEntryId, const Media::Timecode &in,
                                        const Media::Timecode &out, const QString &name, const QString &comment)>;

//! An empty function removes the registered one.
void setRangeFile(const RangeFile &make);
QString rangeFile(int clipId, int logEntryId, const Media::Timecode &in, const Media::Timecode &out,
                  const QString &name, const QString &comment);

//! An HTML page describing the rows of \a indexes with the model's header
//! texts, display values and pictures (a file of the export's private
//! temporary folder): the rows are read when it is called, on the window's
//! thread, and what it returns writes the page on a drag's worker and gives its
//! path (empty when none was made).
using HtmlPage = std::function<std::function<QString()>(const QAbstractItemModel *model, const QModelIndexList &indexes)>;

//! An empty function removes the registered one.
void setHtmlPage(const HtmlPage &make);
//! The writing of the page, the rows read now; empty when no export is
//! registered.
std::function<QString()> htmlPage(const QAbstractItemModel *model, const QModelIndexList &indexes);
//! The page written here and now; empty when none was made.
QString htmlFile(const QAbstractItemModel *model, const QModelIndexList &indexes);
//! The page as a file of a drag (PromisedDragFiles): the rows read now, the
//! page written by the drag's worker; empty when no export is registered.
std::function<QStringList()> htmlPageMaker(const QAbstractItemModel *model, const QModelIndexList &indexes);

//! The rows of \a indexes as text for a text target: a line of the model's
//! header texts, then one line per row of its display values; empty when no
//! export is registered.
using PlainText = std::function<QString(const QAbstractItemModel *model, const QModelIndexList &indexes)>;

//! An empty function removes the registered one.
void setPlainText(const PlainText &make);
QString plainText(const QAbstractItemModel *model, const QModelIndexList &indexes);

} // namespace EditingSystemDrag

#pragma once

#include "media/timecode.h"

#include <QModelIndexList>
#include <QString>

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

//! The path of an HTML page describing the rows of \a indexes with the model's
//! header texts and display values (a file of the export's private temporary
//! folder); empty when none was made.
using HtmlFile = std::function<QString(const QAbstractItemModel *model, const QModelIndexList &indexes)>;

//! An empty function removes the registered one.
void setHtmlFile(const HtmlFile &make);
QString htmlFile(const QAbstractItemModel *model, const QModelIndexList &indexes);

//! The rows of \a indexes as text for a text target: a line of the model's
//! header texts, then one line per row of its display values; empty when no
//! export is registered.
using PlainText = std::function<QString(const QAbstractItemModel *model, const QModelIndexList &indexes)>;

//! An empty function removes the registered one.
void setPlainText(const PlainText &make);
QString plainText(const QAbstractItemModel *model, const QModelIndexList &indexes);

} // namespace EditingSystemDrag

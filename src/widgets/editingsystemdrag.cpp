#include "widgets/editingsystemdrag.h"

namespace {

EditingSystemDrag::RangeFile &rangeFileMaker()
{
    static EditingSystemDrag::RangeFile make;
    return make;
}

EditingSystemDrag::HtmlFile &htmlFileMaker()
{
    static EditingSystemDrag::HtmlFile make;
    return make;
}

EditingSystemDrag::PlainText &plainTextMaker()
{
    static EditingSystemDrag::PlainText make;
    return make;
}

} // namespace

namespace EditingSystemDrag {

void setRangeFile(const RangeFile &make)
{
    rangeFileMaker() = make;
}

QString rangeFile(int clipId, int logEntryId, const Media::Timecode &in, const Media::Timecode &out,
                  const QString &name, const QString &comment)
{
    const RangeFile &make = rangeFileMaker();
    return make ? make(clipId, logEntryId, in, out, name, comment) : QString();
}

void setHtmlFile(const HtmlFile &make)
{
    htmlFileMaker() = make;
}

QString htmlFile(const QAbstractItemModel *model, const QModelIndexList &indexes)
{
    const HtmlFile &make = htmlFileMaker();
    return make && model ? make(model, indexes) : QString();
}

void setPlainText(const PlainText &make)
{
    plainTextMaker() = make;
}

QString plainText(const QAbstractItemModel *model, const QModelIndexList &indexes)
{
    const PlainText &make = plainTextMaker();
    return make && model ? make(model, indexes) : QString();
}

} // namespace EditingSystemDrag

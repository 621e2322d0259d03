/*
 * Keeps three replaceable functions, one each for a range file, an HTML page and plain text, and
 * calls them on behalf of panels that start a drag. The set functions store them, and the others
 * look them up at call time and return an empty result if none is registered. htmlPage() is the
 * base of both htmlFile(), which writes at once, and htmlPageMaker(), which leaves the writing for
 * later.
 */
#include "widgets/editingsystemdrag.h"

#include <QDebug>
#include <QFileInfo>

namespace {

EditingSystemDrag::RangeFile &rangeFileMaker()
{
    // A local static is built on first use, so registering works even during the start-up of other
    // static objects.
    static EditingSystemDrag::RangeFile make;
    return make;
}

EditingSystemDrag::HtmlPage &registeredHtmlPage()
{
    static EditingSystemDrag::HtmlPage make;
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
    // Calling an empty std::function throws, hence the test first.
    return make ? make(clipId, logEntryId, in, out, name, comment) : QString();
}

void setHtmlPage(const HtmlPage &make)
{
    registeredHtmlPage() = make;
}

std::function<QString()> htmlPage(const QAbstractItemModel *model, const QModelIndexList &indexes)
{
    const HtmlPage &make = registeredHtmlPage();
    return make && model ? make(model, indexes) : std::function<QString()>();
}

QString htmlFile(const QAbstractItemModel *model, const QModelIndexList &indexes)
{
    const std::function<QString()> write = htmlPage(model, indexes);
    return write ? write() : QString();
}

std::function<QStringList()> htmlPageMaker(const QAbstractItemModel *model, const QModelIndexList &indexes)
{
    const std::function<QString()> write = htmlPage(model, indexes);
    if (!write)
        return {};
    // The writer is captured by value, so replacing the registered function later does not affect
    // a drag under way.
    return [write]() -> QStringList {
        const QString page = write();
        // A path that names no existing file counts as failure, so the drag never receives it.
        if (!page.isEmpty() && QFileInfo(page).isFile()) {
            qDebug() << "Created a html file:" << page;
            return { page };
        }
        qWarning() << "Failed to create a html file:" << page;
        return {};
    };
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

/*
 * Exports item models as an HTML page with linked pictures and as padded plain text, then reads
 * the results back to check them. Pages go through Python's HTML parser, so the tests compare the
 * cells a reader would see and not the markup. Every test shares a private temporary folder set
 * through TMPDIR, and cleanup() restores that variable after each one. The fill() model is the
 * common input, whole or cut down to a list of dragged indexes.
 */
#include "nle/dragexport.h"
#include "nle/fcpinterchange.h"
#include "nle/nledragfiles.h"

#include "support/xmlreadback.h"

#include <QStandardItemModel>
#include <QtTest>

// Python's own HTML parser reads the page back: the table as rows of cells
// (text parts, "br" and "img" sources), the header cells' spans, the title.
static const char htmlReader[] = R"PY(
import json, sys
from html.parser import HTMLParser
class Reader(HTMLParser):
    def __init__(self):
        super().__init__()
        self.rows, self.headers, self.titles, self.cell, self.where = [], [], [], None, None
    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        if tag == 'tr': self.rows.append([])
        elif tag in ('td', 'th'):
            self.cell = []
            self.rows[-1].append(self.cell)
            if tag == 'th': self.headers.append(attrs.get('colspan', '1'))
        elif tag == 'br' and self.cell is not None: self.cell.append('<br>')
        elif tag == 'img' and self.cell is not None: self.cell.append('img:' + attrs['src'])
        elif tag in ('title', 'h3'): self.where = tag
    def handle_startendtag(self, tag, attrs): self.handle_starttag(tag, attrs)
    def handle_endtag(self, tag):
        if tag in ('td', 'th'): self.cell = None
        if tag in ('title', 'h3'): self.where = None
    def handle_data(self, data):
        if self.where: self.titles.append(self.where + ':' + data)
        elif self.cell is not None and data.strip(): self.cell.append(data)
r = Reader()
r.feed(open(sys.argv[1], encoding='utf-8').read())
print(json.dumps({'errors': [], 'rows': r.rows, 'headers': r.headers, 'titles': r.titles}))
)PY";

class tst_DragExport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void rowsAndColumns();
    void htmlPage();
    void pageOutlivesTheDragFiles();
    void pageCarriesOnlyXmlCharacters();
    void pageThatCannotBeWrittenIsNamed();
    void plainText();

private:
    static void fill(QStandardItemModel &model, bool headers);
    // Working folder handed to the read-back helper, kept apart from the folder the exports are
    // written to.
    QTemporaryDir m_dir;
    //! The system's temporary folder of the test: the pages are kept there.
    QTemporaryDir m_temporary;
};

// Redirects temporary files before any export runs, so that pages which outlive their drag vanish
// with m_temporary.
void tst_DragExport::initTestCase()
{
    QVERIFY(m_temporary.isValid());
    qputenv("TMPDIR", QFile::encodeName(m_temporary.path()));
    // The canonical path is compared because the folder may be reached through a symbolic link.
    // Later path checks rely on QDir::tempPath() naming this folder.
    QCOMPARE(QDir::tempPath(), QDir(m_temporary.path()).canonicalPath());
}

// Runs after each test, even one that stopped at a failed check, so a TMPDIR changed by a test
// cannot leak into the next.
void tst_DragExport::cleanup()
{
    NLE::FCP::removeTemporaryFiles();
    qputenv("TMPDIR", QFile::encodeName(m_temporary.path()));
}

// Fills four rows with one irregularity each where it matters: row 1 has a comment with line feeds
// and markup characters, row 2 has no picture. The tests count on these positions.
void tst_DragExport::fill(QStandardItemModel &model, bool headers)
{
    model.setColumnCount(3);
    // Blank labels are set explicitly, since a model without labels answers with section numbers
    // and would not count as having empty headers.
    model.setHorizontalHeaderLabels(headers ? QStringList{"Thumb", "Comment", "When"} : QStringList{"", "", ""});
    QImage picture(8, 6, QImage::Format_RGB32);
    picture.fill(Qt::red);
    for (int r = 0; r < 4; ++r) {
        auto *thumb = new QStandardItem(QStringLiteral("shot %1").arg(r));
        if (r != 2)
            thumb->setData(picture, Qt::DecorationRole);
        auto *comment = new QStandardItem(r == 1 ? QStringLiteral("one\ntwo <script>\n& three") : QStringLiteral("c%1").arg(r));
        auto *when = new QStandardItem;
        // Stored as a QDateTime and not as text, so the export has to format it itself.
        when->setData(QDateTime(QDate(2024, 3, r + 1), QTime(10, 0)), Qt::DisplayRole);
        model.appendRow({thumb, comment, when});
    }
}

void tst_DragExport::rowsAndColumns()
{
    QStandardItemModel model;
    fill(model, true);
    // The model has no cell at (9, 9), so that index is invalid and must add neither a row nor a
    // column.
    const QModelIndexList dragged{model.index(3, 1), model.index(1, 2), model.index(1, 1), model.index(9, 9)};
    // Rows come in the order they were dragged, each once: 3 before 1, although row 1 appears in
    // two indexes.
    QCOMPARE(rowsToExport(&model, &dragged), QList<int>({3, 1}));
    QCOMPARE(columnsToExport(&model, &dragged), QList<int>({1, 2}));
    // A null list of indexes means the whole model.
    QCOMPARE(rowsToExport(&model, nullptr), QList<int>({0, 1, 2, 3}));
    // Only numbers found in both lists remain: 5 is missing from the second and 2 from the first.
    QCOMPARE(keepListedNumbers({5, 1, 3}, {1, 2, 3}), QList<int>({1, 3}));
    QCOMPARE(rowsOfIndexes(nullptr), QList<int>());
}

void tst_DragExport::htmlPage()
{
    QStandardItemModel model;
    fill(model, true);
    const QString path = exportToHTMLFile(&model, nullptr, "Log <1>");
    QVERIFY(!path.isEmpty());
    QVERIFY2(path.startsWith(QDir::tempPath() + QLatin1Char('/')) && path.endsWith(QLatin1String(".html")),
             qPrintable(path));
    // The page may hold private log text, so the group must not read it and others must neither
    // read nor write it.
    QCOMPARE(QFileInfo(path).permissions() & (QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup), 0);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QJsonObject page = TestSupport::readBackXml(m_dir.path(), file.readAll(), htmlReader);
    QVERIFY(!page.isEmpty());
    // The angle brackets of the title have to be escaped, or the parser would take "<1>" for
    // something other than text.
    QCOMPARE(page.value("titles").toArray(), QJsonArray({"title:Log <1>", "h3:Log <1>"}));
    // The first column holds pictures, so it takes two cells, one for the image and one for the
    // text, and its header spans both.
    QCOMPARE(page.value("headers").toArray(), QJsonArray({"2", "1", "1"}));
    const QJsonArray rows = page.value("rows").toArray();
    // One header row and the four model rows; model row 1 is therefore at index 2.
    QCOMPARE(rows.size(), 5);
    // Thumbnail cell, its text cell, the comment, the date.
    const QJsonArray second = rows.at(2).toArray();
    QCOMPARE(second.size(), 4);
    const QString img = second.at(0).toArray().first().toString();
    QVERIFY2(img.startsWith("img:file://" + QDir::tempPath() + QLatin1Char('/')) && img.endsWith(QLatin1String(".png")),
             qPrintable(img));
    QVERIFY(QImage(img.mid(int(strlen("img:file://")))).size() == QSize(8, 6));
    QCOMPARE(second.at(1).toArray(), QJsonArray({"shot 1"}));
    // Line feeds become br elements, while "<script>" comes back as plain text and not as a tag.
    QCOMPARE(second.at(2).toArray(), QJsonArray({"one", "<br>", "two <script>", "<br>", "& three"}));
    QCOMPARE(second.at(3).toArray(),
             QJsonArray({QLocale::system().toString(QDateTime(QDate(2024, 3, 2), QTime(10, 0)), QLocale::LongFormat)}));
    // The row without a thumbnail keeps its empty picture cell.
    QCOMPARE(rows.at(3).toArray().at(0).toArray(), QJsonArray());
    QCOMPARE(rows.at(3).toArray().size(), 4);

    // Headers all empty, no title: no header row, no title, no heading.
    QStandardItemModel bare;
    fill(bare, false);
    // Only the comment column is dragged. It has no pictures, so each row is a single cell, and
    // the rows keep the drag order 3, 1.
    const QModelIndexList dragged{bare.index(3, 1), bare.index(1, 1)};
    QFile bareFile(exportToHTMLFile(&bare, &dragged, QString()));
    QVERIFY(bareFile.open(QIODevice::ReadOnly));
    const QJsonObject barePage = TestSupport::readBackXml(m_dir.path(), bareFile.readAll(), htmlReader);
    QCOMPARE(barePage.value("titles").toArray(), QJsonArray());
    QCOMPARE(barePage.value("headers").toArray(), QJsonArray());
    QCOMPARE(barePage.value("rows").toArray(), QJsonArray({QJsonArray({QJsonArray({"c3"})}),
                                                           QJsonArray({QJsonArray({"one", "<br>", "two <script>",
                                                                                   "<br>", "& three"})})}));
    // Without a model there is no page, and the returned path is empty.
    QVERIFY(exportToHTMLFile(nullptr, nullptr, "x").isEmpty());
}

// A mail or a document the page was dropped into links the page's pictures
// by path: they stay when the drag files go, at the end of the run.
void tst_DragExport::pageOutlivesTheDragFiles()
{
    QStandardItemModel model;
    fill(model, true);
    const QModelIndexList dragged{model.index(0, 0), model.index(0, 1)};
    const QString page = exportToHTMLFile(&model, &dragged, QStringLiteral("Kept"));
    QVERIFY(!page.isEmpty());
    QFile file(page);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QJsonObject read = TestSupport::readBackXml(m_dir.path(), file.readAll(), htmlReader);
    file.close();
    // Index 1 skips the header row, and the first cell of the row after it holds the picture's
    // source.
    const QString img = read.value("rows").toArray().at(1).toArray().at(0).toArray().first().toString();
    const QString picture = img.mid(int(strlen("img:file://")));
    QVERIFY2(QFileInfo(picture).isFile(), qPrintable(img));
    // The picture is a file of its own and needs the same restricted permissions as the page.
    QCOMPARE(QFileInfo(picture).permissions() & (QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup), 0);

    NLE::removeNleExportFiles();
    QVERIFY2(QFile::exists(page), qPrintable(page));
    QVERIFY2(QImage(picture).size() == QSize(8, 6), qPrintable(picture));
    // Deleted by hand, because the removal above leaves both files in place on purpose.
    QFile::remove(page);
    QFile::remove(picture);
}

// A comment pasted from a word processor breaks its lines with U+000B; a
// CSV import brings any control character in.
void tst_DragExport::pageCarriesOnlyXmlCharacters()
{
    // Mixes characters that XML 1.0 forbids: control characters, the two noncharacters U+FFFE and
    // U+FFFF, and a surrogate without its partner. The text is used as title, header and cell, so
    // each of these paths has to filter it.
    const QString unfit = QStringLiteral("soft") + QChar(0x0B) + QStringLiteral("break") + QChar(0x00) + QChar(0x01)
        + QChar(0x1F) + QChar(0xFFFE) + QChar(0xFFFF) + QChar(0xD800) + QStringLiteral("end");
    QStandardItemModel model;
    model.setColumnCount(1);
    model.setHorizontalHeaderLabels({unfit});
    model.appendRow(new QStandardItem(unfit));
    QFile file(exportToHTMLFile(&model, nullptr, unfit));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The HTML parser is lenient and would let bad characters through, so xmllint judges the raw
    // bytes first.
    const QByteArray lintErrors = TestSupport::xmllintErrors(bytes);
    QVERIFY2(lintErrors.isEmpty(), lintErrors.constData());
    const QJsonObject page = TestSupport::readBackXml(m_dir.path(), bytes, htmlReader);
    // The vertical tab is a line break in the text; each cell breaks its
    // lines only where the text held line feeds.
    QCOMPARE(page.value("titles").toArray(), QJsonArray({"title:soft\nbreakend", "h3:soft\nbreakend"}));
    QCOMPARE(page.value("rows").toArray(),
             QJsonArray({QJsonArray({QJsonArray({"soft\nbreakend"})}), QJsonArray({QJsonArray({"soft\nbreakend"})})}));
}

void tst_DragExport::pageThatCannotBeWrittenIsNamed()
{
    // The folder is never created, so opening a temporary file in it fails.
    const QString missing = m_temporary.filePath(QStringLiteral("gone"));
    qputenv("TMPDIR", QFile::encodeName(missing));
    QStandardItemModel model;
    model.appendRow(new QStandardItem(QStringLiteral("only text")));
    // Has to be registered before the export; the test also fails if this warning does not appear.
    QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral(" - failed to open temporary file ") + missing
                                                  + QStringLiteral("/XXXXXX.html")));
    QCOMPARE(exportToHTMLFile(&model, nullptr, QStringLiteral("Nowhere")), QString());
}

void tst_DragExport::plainText()
{
    QStandardItemModel model;
    fill(model, true);
    const QModelIndexList dragged{model.index(1, 1), model.index(1, 0)};
    const QString pad = QString(20, ' ');
    // Columns follow the drag order, so the comment precedes the thumbnail text. Each value is
    // padded to 20 characters: "Comment" has 7 and gets 13 spaces. Line feeds turn into ", ", and
    // the resulting 26 characters are neither cut nor padded, so "shot 1" follows directly.
    QCOMPARE(exportToPlainText(&model, &dragged),
             QString("Comment" + pad.left(13) + "Thumb" + pad.left(15) + "\n" + "one, two <script>, & three" +
                     "shot 1" + pad.left(14) + "\n"));
    QStandardItemModel bare;
    fill(bare, false);
    const QModelIndexList one{bare.index(0, 1)};
    // Unlike the HTML page, plain text keeps its header line when the label is blank, as 20
    // spaces.
    QCOMPARE(exportToPlainText(&bare, &one), QString(pad + "\n" + "c0" + pad.left(18) + "\n"));
    QCOMPARE(exportToPlainText(nullptr, nullptr), QString());
}

QTEST_MAIN(tst_DragExport)
#include "tst_dragexport.moc"

// The wrapping text edits (Return finishes, Ctrl+Return breaks the line, focus-out
// with a change finishes), the highlighter, and the searchable editor's find bar.

#include "widgets/highlighter.h"
#include "support/windowwait.h"
#include "widgets/wrappingtextedit.h"
#include "widgets/yetanothersearchabletextedit.h"
#include "widgets/yetanotherwrappingtextedit.h"

#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

namespace {

int markedCharacters(QTextDocument *document)
{
    int marked = 0;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (const QTextLayout::FormatRange &range : block.layout()->formats()) {
            if (range.format.background().color() == QColor(Qt::green))
                marked += range.length;
        }
    }
    return marked;
}

} // namespace

class TestTextEdits : public QObject
{
    Q_OBJECT

private slots:
    void returnAndControlReturn()
    {
        WrappingTextEdit edit;
        edit.setText(QStringLiteral("abc"));
        QSignalSpy finished(&edit, &WrappingTextEdit::editingFinished);
        QTest::keyClick(&edit, Qt::Key_Return);
        QCOMPARE(finished.count(), 1);
        QCOMPARE(edit.toPlainText(), QStringLiteral("abc"));
        QTest::keyClick(&edit, Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(finished.count(), 1);
        QCOMPARE(edit.toPlainText().count(QLatin1Char('\n')), 1);
        QTest::keyClick(&edit, Qt::Key_Tab);
        QVERIFY(!edit.toPlainText().contains(QLatin1Char('\t')));
    }

    void focusOutFinishesOnlyOnChange()
    {
        QWidget window;
        auto edit = new WrappingTextEdit(&window);
        auto other = new QLineEdit(&window);
        window.show();
        QVERIFY(TestSupport::exposed(&window));
        edit->setText(QStringLiteral("  padded  "));
        QSignalSpy finished(edit, &WrappingTextEdit::editingFinished);
        edit->setFocus();
        other->setFocus();
        QCOMPARE(finished.count(), 1); // the trimmed text differs from the untrimmed one set
        edit->setFocus();
        other->setFocus();
        QCOMPARE(finished.count(), 1);
    }

    void highlighter()
    {
        QTextDocument document(QStringLiteral("Abc abc xyz"));
        Highlighter highlighter(&document);
        highlighter.setPattern(QStringLiteral("a"));
        QCOMPARE(markedCharacters(&document), 2);
        highlighter.setPattern(QStringLiteral("(("));
        QCOMPARE(markedCharacters(&document), 0);
    }

    void findBar()
    {
        YetAnotherSearchableTextEdit widget;
        widget.show();
        QVERIFY(TestSupport::exposed(&widget));
        QVERIFY(!widget.findField()->isVisible());
        widget.setText(QStringLiteral("Abc abc <b>bold</b>"));
        QCOMPARE(widget.toPlainText(), QStringLiteral("Abc abc <b>bold</b>")); // text, never markup
        QTest::keyClick(&widget, Qt::Key_F, Qt::ControlModifier);
        QVERIFY(widget.findField()->isVisible());
        QCOMPARE(QApplication::focusWidget(), widget.findField());
        QTest::keyClicks(widget.findField(), QStringLiteral("ab"));
        QCOMPARE(widget.resultLabel()->text(), QStringLiteral("2 results found"));
        widget.editor()->setPlainText(QStringLiteral("ab ab ab"));
        QCOMPARE(widget.resultLabel()->text(), QStringLiteral("3 results found"));
        QTest::keyClicks(widget.findField(), QString(40, QLatin1Char('x')));
        QCOMPARE(widget.findField()->text().size(), 32);
        QTest::keyClick(&widget, Qt::Key_F, Qt::ControlModifier);
        QVERIFY(!widget.findField()->isVisible());
        QCOMPARE(widget.highlighter()->pattern(), QString());
    }
};

QTEST_MAIN(TestTextEdits)
#include "tst_textedits.moc"

/*
 * Colours the matches of a regular expression, block by block, so no match can span two
 * paragraphs. A new pattern rehighlights the whole document.
 */
#include "widgets/highlighter.h"

Highlighter::Highlighter(QTextDocument *parent)
    : QSyntaxHighlighter(parent)
{
    m_format.setBackground(QBrush(Qt::green));
}

void Highlighter::setPattern(const QString &text)
{
    m_pattern = QRegularExpression(text, QRegularExpression::CaseInsensitiveOption);
    rehighlight();
}

void Highlighter::highlightBlock(const QString &text)
{
    // An empty or broken pattern marks nothing (an empty one would match everywhere).
    if (m_pattern.pattern().isEmpty() || !m_pattern.isValid())
        return;
    QRegularExpressionMatchIterator it = m_pattern.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        // Patterns such as "a*" also match nothing: in "baa" only the two letters from position 1
        // are marked.
        if (match.capturedLength() > 0)
            setFormat(match.capturedStart(), match.capturedLength(), m_format);
    }
}

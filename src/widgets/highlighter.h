#pragma once

#include <QRegularExpression>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>

//! Marks every case-insensitive match of a search pattern in a document green.
class Highlighter : public QSyntaxHighlighter
{
    Q_OBJECT

public:
    explicit Highlighter(QTextDocument *parent);

    void setPattern(const QString &text);
    QString pattern() const { return m_pattern.pattern(); }

protected:
    void highlightBlock(const QString &text) override;

private:
    QRegularExpression m_pattern;
    QTextCharFormat m_format;
};

#pragma once

#include <QList>

#include "util/timer.h"

//! A timed block with a budget and named steps, each with its own maximum.
//! It warns once, when it ends, and only when the block or a step was over.
class ProfileBlock : public Timer
{
public:
    enum Option { AnnounceBegin = 1, ShowThread = 2, Detailed = 4 };

    struct Step
    {
        QString name;
        int duration;
        int maximum;
        bool over;
        bool overSoFar;
    };

    ProfileBlock(const QString &name, int budgetMs, int options = 0, bool enable = true);
    ~ProfileBlock() override;

    void interval(const QString &label) override;
    void interval() override;
    void start(bool enable = true) override;

    //! Records a step lasting since the previous one; a maximum of -1 is always exceeded.
    void addStep(const QString &name, int maximumMs);
    //! The report text, when the block was over budget.
    bool report(QString *text) const;
    void finish();

    const QList<Step> &steps() const { return m_steps; }
    bool overBudget() const { return m_overBudget; }

private:
    QString threadPrefix() const;

    bool m_overBudget = false;
    QList<Step> m_steps;
    int m_options = 0;
    QString m_threadText;
};

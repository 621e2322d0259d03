#pragma once

// The cases of the panels that show whether a clip's range can be played: a
// clip, online or not, with no child clip or with one that is offline, online
// over the range or online elsewhere, and the status bits the range shows.

#include "assets/assetregister.h"
#include "sequencefixture.h"

#include <QScopeGuard>
#include <QtTest>

namespace {

//! Columns "clipOnline", "child" (0 none, 1 offline, 2 online over the range,
//! 3 online elsewhere) and "status": the bits a range of the clip's first
//! three seconds shows.
inline void rangeStatusRows()
{
    QTest::addColumn<bool>("clipOnline");
    QTest::addColumn<int>("child");
    QTest::addColumn<int>("status");
    QTest::newRow("online clip") << true << 0 << 1;
    QTest::newRow("offline clip") << false << 0 << 0;
    QTest::newRow("online parent, offline child") << true << 1 << (1 | 128);
    QTest::newRow("offline parent, offline child") << false << 1 << 128;
    QTest::newRow("offline parent, child online over the range") << false << 2 << (1 | 128 | 256);
    QTest::newRow("offline parent, child online elsewhere") << false << 3 << (128 | 256);
}

//! The clip of a rangeStatusRows() row, kept in a register of its own (child
//! clips are found by id there, as in the window) while it lives.
class RangeStatusClip
{
public:
    RangeStatusClip(bool clipOnline, int child)
        : m_shared(Kelm::AssetRegister::instance())
    {
        Kelm::AssetRegister::setInstance(&m_assets);
        static int nextId = 300;
        m_id = nextId++;
        const QUuid space = QUuid::createUuid();
        Kelm::ClipData parent =
            clipOf(m_id, QStringLiteral("parent"), Util::FileType::mov(), pal, clipOnline ? space : QUuid());
        if (child != 0) {
            const int childId = nextId++;
            Kelm::ClipData part =
                clipOf(childId, QStringLiteral("part"), Util::FileType::mov(), pal, child == 1 ? QUuid() : space);
            if (child == 3)
                part.video()[0].setTimecodeStart(clipTime(200));
            part.clearModified();
            m_child = Kelm::Clip::fromData(part);
            parent.setChildClipIDs({ childId });
            parent.clearModified();
        }
        m_clip = Kelm::Clip::fromData(parent);
    }
    ~RangeStatusClip()
    {
        // The clips leave the register they were made in.
        m_clip.reset();
        m_child.reset();
        Kelm::AssetRegister::setInstance(m_shared);
    }
    RangeStatusClip(const RangeStatusClip &) = delete;
    RangeStatusClip &operator=(const RangeStatusClip &) = delete;

    int id() const { return m_id; }
    const Kelm::ClipPtr &clip() const { return m_clip; }
    //! Whether the clip and its child clip, when there is one, are in the register.
    bool registered(int child) const
    {
        return m_clip && m_clip->isValid() && (child == 0 || (m_child && m_child->isValid()));
    }

private:
    Kelm::AssetRegister m_assets;
    Kelm::AssetRegister *m_shared;
    int m_id = -1;
    Kelm::ClipPtr m_child;
    Kelm::ClipPtr m_clip;
};

} // namespace

#pragma once

// The starts of a capture longer than half a day, as the rows of a test's
// table (column "start", a Media::Timecode): at each camera rate one capture
// from the morning and one over midnight.

#include "media/framerate.h"
#include "media/timecode.h"

#include <QByteArray>
#include <QTest>

#include <initializer_list>

namespace TestSupport {

inline void addDayLongCaptureStarts(std::initializer_list<Media::FrameRate> rates
                                    = { Media::FrameRate(24000, 1001, false), Media::FrameRate(25, 1, false),
                                        Media::FrameRate(30000, 1001, true), Media::FrameRate(50, 1, false),
                                        Media::FrameRate(60000, 1001, true), Media::FrameRate(60000, 1001, false),
                                        Media::FrameRate(60, 1, false) })
{
    QTest::addColumn<Media::Timecode>("start");
    for (const Media::FrameRate &rate : rates) {
        const QByteArray name = rate.toRationalString().toLatin1() + (rate.isDropFrame() ? " drop" : "");
        QTest::newRow(name + " from the morning") << Media::Timecode(8, 0, 0, 0, rate);
        QTest::newRow(name + " over midnight") << Media::Timecode(20, 0, 0, 0, rate);
    }
}

} // namespace TestSupport

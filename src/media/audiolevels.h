#pragma once

#include <QMetaType>
#include <QVector>

namespace Media {

//! One level per channel, as the meters show them.
class AudioLevels : public QVector<double>
{
public:
    AudioLevels() = default;
    AudioLevels(int channels, double level) : QVector<double>(qMax(0, channels), level) {}

    double level(int i) const { return i < size() ? at(i) : 0.0; }
    void setLevel(int i, double value) { (*this)[i] = value; }
};

} // namespace Media

Q_DECLARE_METATYPE(Media::AudioLevels)

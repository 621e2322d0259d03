/*
 * Fills the AC-3 options from two sources, the stored settings and a caller's map, driven by one
 * table of integer fields. fromSettings gives a complete configuration, and apply lays a map over
 * it, replacing only the options the map names.
 */
#include "media/reader/codec/ac3audioconfig.h"

#include "util/settings.h"

namespace Media {

namespace {

// The fields, their settings keys and map keys, in one table. The output
// fields have no setting read (their keys are registered all the same).
struct Field
{
    const char *setting;
    const char *mapKey;
    bool readFromSettings;
    // A pointer to member lets one loop read or write the field in whichever configuration object
    // is at hand.
    qint32 Ac3AudioConfig::*value;
};

const Field fields[] = {
    {"dolby/output-word-size", "output_word_size", false, &Ac3AudioConfig::outputWordSize},
    {"dolby/output-mode", "output_mode", false, &Ac3AudioConfig::outputMode},
    {"dolby/output-lfe", "output_lfe", false, &Ac3AudioConfig::outputLfe},
    {"dolby/output-num-channels", "output_num_channels", true, &Ac3AudioConfig::outputNumChannels},
    {"dolby/stereo-output-mode", "stereo_output_mode", true, &Ac3AudioConfig::stereoOutputMode},
    {"dolby/compression-mode", "compression_mode", true, &Ac3AudioConfig::compressionMode},
    {"dolby/dynamic-range-scale-low", "dynamic_range_scale_low", true, &Ac3AudioConfig::dynamicRangeScaleLow},
    {"dolby/dynamic-range-scale-hi", "dynamic_range_scale_hi", true, &Ac3AudioConfig::dynamicRangeScaleHigh},
    {"dolby/error-conceal-block-repeats", "error_conceal_block_repeats", true,
     &Ac3AudioConfig::errorConcealBlockRepeats},
};

// Kept out of the table because the flag is read as a bool, while the table's members are qint32.
const char *const concealSetting = "dolby/error-conceal-flag";
const char *const concealKey = "error_conceal_flag";

} // namespace

Ac3AudioConfig::~Ac3AudioConfig() = default;

void Ac3AudioConfig::registerSettings()
{
    // A static local's initialiser runs once, even with several threads calling, so repeated calls
    // cost nothing. The keys are built for the effect of their construction and then dropped.
    static const bool registered = [] {
        for (const Field &field : fields)
            Settings::Key key(field.setting);
        Settings::Key key(concealSetting);
        return true;
    }();
    Q_UNUSED(registered)
}

Ac3AudioConfig Ac3AudioConfig::fromSettings()
{
    registerSettings();
    Ac3AudioConfig config;
    Settings *settings = Settings::instance();
    for (const Field &field : fields) {
        // The field's present value is passed as the default, so a missing setting keeps what the
        // constructor chose.
        if (field.readFromSettings)
            config.*field.value = settings->value(Settings::Key(field.setting), config.*field.value).toInt();
    }
    config.errorConcealFlag = settings->value(Settings::Key(concealSetting), config.errorConcealFlag).toBool();
    return config;
}

// A map with just "output_num_channels" = 2 changes that one field, and keys unknown here are
// ignored. The output fields that fromSettings skips can be set this way.
void Ac3AudioConfig::apply(const QVariantMap &map)
{
    for (const Field &field : fields) {
        const auto it = map.constFind(QLatin1String(field.mapKey));
        if (it != map.constEnd())
            this->*field.value = it->toInt();
    }
    const auto conceal = map.constFind(QLatin1String(concealKey));
    if (conceal != map.constEnd())
        errorConcealFlag = conceal->toBool();
}

} // namespace Media

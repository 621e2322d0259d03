/*
 * Translates between stored container numbers, their names and file suffixes, and the texts people
 * write for them. Numbers are looked up through entry(), which answers out-of-range values with a
 * fallback row; texts run through an ordered rule list in fromString().
 */
#include "util/wrappertype.h"

namespace Util {
namespace WrapperType {

namespace {

struct Entry
{
    const char *name;
    const char *displayName;
    const char *suffix;
};

// Indexed by Value, so the row order must follow the enum: Mp4 is 4 and takes the fifth row. A new
// value needs its row at the same position.
const Entry entries[] = {
    {"unknown", "Other", "unknown"},
    {"avi", "AVI", "avi"},
    {"mxfopatom", "MXF OpAtom", "mxf"},
    {"mov", "QuickTime", "mov"},
    {"mp4", "MP4", "mp4"},
    {"universal", "Universal", "unknown"},
    {"mts", "MTS", "mts"},
    {"nowrapper", "NoWrapper", "unknown"},
    {"mxfop1a", "MXF Op1a", "mxf"},
    {"mxf", "MXF", "mxf"},
    {"wav", "WAV", "wav"},
    {"matroxoutput", "MatroxOutput", "unknown"},
    {"r3d", "R3D", "r3d"},
};

const Entry other = {"other", "Other", "unknown"};

const Entry &entry(qint32 value)
{
    // Keeps stored numbers from reading outside the table: with 13 rows, 0 to 12 pass, while -1
    // and 13 get the fallback.
    if (value < 0 || value >= qint32(sizeof entries / sizeof entries[0]))
        return other;
    return entries[value];
}

// Tried in order, first hit wins; an empty "contains" means equality only.
struct Rule
{
    // Compared with lowered text, so both patterns must be written in lower case.
    QStringList equal;
    QString contains;
    Value value;
};

} // namespace

QString name(qint32 value)
{
    return QLatin1String(entry(value).name);
}

QString displayName(qint32 value)
{
    return QLatin1String(entry(value).displayName);
}

Value fromString(const QString &text)
{
    static const QVector<Rule> rules = {
        {{"avi"}, {}, Avi},
        {{"mxf", "avid", "mc"}, "opatom", MxfOpAtom},
        {{"mp4"}, {}, Mp4},
        {{"quicktime", "fcp", "mov"}, {}, Mov},
        {{"universal", "uni"}, {}, Universal},
        {{"mts"}, {}, Mts},
        {{"no", "nowrapper"}, {}, NoWrapper},
        {{"other"}, {}, Unknown},
        {{}, "op1a", MxfOp1a},
        {{"wav"}, {}, Wav},
        {{"matroxoutput"}, {}, MatroxOutput},
        {{"r3d"}, {}, R3d},
    };
    const QString lower = text.toLower();
    for (const Rule &rule : rules) {
        // "MXF OP1a" is lowered, equals no listed word, lacks "opatom" and so reaches the "op1a"
        // rule. Spaces are not trimmed: "avi " matches nothing and ends as Unknown.
        if (rule.equal.contains(lower) || (!rule.contains.isEmpty() && lower.contains(rule.contains)))
            return rule.value;
    }
    return Unknown;
}

QStringList suffixes(const QSet<Value> &values)
{
    QStringList result;
    // MxfOpAtom and MxfOp1a together give "mxf" twice; Universal gives the literal "unknown".
    for (Value value : values)
        result << QLatin1String(entry(value).suffix);
    return result;
}

} // namespace WrapperType
} // namespace Util

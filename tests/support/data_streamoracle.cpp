#include "data_streamoracle.h"

#include "testsupport.h"

namespace TestSupport {

namespace {

const char kScript[] = R"PY(
import struct, sys, uuid, datetime, socket
def item(token):
    kind, _, value = token.partition(':')
    if kind == 'i8': return struct.pack('>b', int(value))
    if kind == 'i16': return struct.pack('>h', int(value))
    if kind == 'i32': return struct.pack('>i', int(value))
    if kind == 'u32': return struct.pack('>I', int(value))
    if kind == 'i64': return struct.pack('>q', int(value))
    if kind == 'bool': return struct.pack('>B', int(value))
    if kind == 'f64': return struct.pack('>d', float(value))
    if kind == 'raw': return bytes.fromhex(value)
    if kind == 'str':
        data = value.encode('utf-16-be')
        return struct.pack('>I', len(data)) + data
    if kind == 'nullstr': return struct.pack('>I', 0xffffffff)
    if kind == 'bytes':
        data = bytes.fromhex(value)
        return struct.pack('>I', len(data)) + data
    if kind == 'ipv4': return struct.pack('>b', 0) + socket.inet_aton(value)
    if kind == 'nulladdr': return struct.pack('>b', -1)
    if kind == 'uuid': return uuid.UUID(value).bytes
    if kind == 'jd':
        return struct.pack('>q', datetime.date.fromisoformat(value).toordinal() + 1721425)
    raise SystemExit('unknown item ' + token)
out = b''
for token in sys.argv[1:]:
    if token == '--':
        print(out.hex()); out = b''
    else:
        out += item(token)
print(out.hex())
)PY";

} // namespace

QList<QByteArray> streamOracle(const QList<QStringList> &fixtures)
{
    if (!haveProgram(python()))
        return {};
    QStringList arguments{QStringLiteral("-c"), QString::fromLatin1(kScript)};
    for (int i = 0; i < fixtures.size(); ++i) {
        if (i > 0)
            arguments.append(QStringLiteral("--"));
        arguments.append(fixtures.at(i));
    }
    QByteArray out;
    if (runProgram(python(), arguments, &out) != 0)
        return {};
    QList<QByteArray> result;
    for (const QByteArray &line : out.trimmed().split('\n'))
        result.append(QByteArray::fromHex(line.trimmed()));
    if (result.size() != fixtures.size())
        return {};
    return result;
}

} // namespace TestSupport

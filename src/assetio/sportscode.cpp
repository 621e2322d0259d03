/*
 * Reads "instance" elements from XML into SportsCodeInstance records, and turns such records into
 * log entries at a given frame rate. Parsing is lenient: unreadable numbers become 0 and empty
 * codes are kept, while a document that cannot be read yields an empty list. Times stay in seconds
 * until the second step, where they become timecodes.
 */
#include "assetio/sportscode.h"

#include "util/dom.h"

#include <QDebug>

#include <cmath>
#include <utility>

namespace AssetIO {

QList<SportsCodeInstance> sportsCodeInstancesFromXML(const QByteArray &bytes)
{
    using Util::Dom::elementText;
    QDomDocument document;
    if (!Util::Dom::readXMLFile(document, bytes))
        return {};
    QList<SportsCodeInstance> instances;
    const QDomNodeList elements = document.elementsByTagName(QStringLiteral("instance"));
    for (int i = 0; i < elements.size(); ++i) {
        if (!elements.at(i).isElement())
            continue;
        const QDomElement element = elements.at(i).toElement();
        SportsCodeInstance instance;
        bool ok = false;
        const QString id = elementText(element, QStringLiteral("ID"));
        // The comma expression stores the number first and then tests ok. An instance without an
        // ID skips the assignment and keeps the record's initial value.
        if (!id.isNull() && (instance.id = id.toInt(&ok, 10), !ok))
            instance.id = 0;
        for (auto [name, field] : {std::pair{"start", &instance.start}, std::pair{"end", &instance.end}}) {
            const QString text = elementText(element, QLatin1String(name));
            const double value = text.toDouble(&ok);
            *field = ok && std::isfinite(value) ? value : 0;
        }
        instance.code = elementText(element, QStringLiteral("code"));
        if (instance.code.isEmpty())
            qDebug() << "empty code for" << instance.id;
        // Walks only the direct children, so a label nested deeper in the instance is not picked
        // up. A label needs a group, as that is its key; one without text is kept.
        for (QDomNode node = element.firstChild(); !node.isNull(); node = node.nextSibling()) {
            if (!node.isElement() || node.nodeName() != QLatin1String("label"))
                continue;
            const QString group = elementText(node.toElement(), QStringLiteral("group"));
            const QString text = elementText(node.toElement(), QStringLiteral("text"));
            if (group.isEmpty()) {
                qDebug() << "empty group";
                continue;
            }
            if (text.isEmpty())
                qDebug() << "empty text";
            // A null text is stored as an empty, non-null string.
            instance.labels.insert(group, text.isNull() ? QString(QLatin1String("")) : text);
        }
        instances.append(instance);
    }
    return instances;
}

QList<Kelm::LogEntryData> logEntriesFromSportsCodeInstances(const QList<SportsCodeInstance> &instances,
                                                            const Media::FrameRate &rate)
{
    QList<Kelm::LogEntryData> entries;
    for (const SportsCodeInstance &instance : instances) {
        const Media::Timecode in = Media::Timecode::fromSeconds(instance.start, rate);
        const Media::Timecode out = Media::Timecode::fromSeconds(instance.end, rate);
        // An instance is dropped only when neither timecode has a valid frame rate, so the result
        // can be shorter than the input; the order is kept.
        if (!in.frameRate().isValid() && !out.frameRate().isValid())
            continue;
        Kelm::LogEntryData entry(QImage(), instance.code, in, out, QString(), 3);
        // Each label group becomes the name of a custom value on the entry; the instance's id is
        // not carried over.
        for (auto it = instance.labels.constBegin(); it != instance.labels.constEnd(); ++it)
            entry.setCustomValue(it.key(), it.value());
        entries.append(entry);
    }
    return entries;
}

} // namespace AssetIO

#include "logging/kelmcmdsettemplate.h"

#include "logging/loglist.h"
#include "widgets/customui/customui.h"
#include "widgets/kelmsignals.h"

#include <QCoreApplication>

class KelmCmdSetTemplatePrivate
{
public:
    qint32 newId = -1;
    qint32 oldId = -1;
};

KelmCmdSetTemplate::KelmCmdSetTemplate(int templateId)
    : KelmCmd(QCoreApplication::translate("KelmCmdSetTemplate", "Set Template"), 7, templateId),
      d(new KelmCmdSetTemplatePrivate)
{
    d->newId = templateId;
    setValid(false);
    if (templateId == 0 || Kelm::CustomConfiguration(templateId).isValid())
        setValid(true);
    const Kelm::CustomConfiguration &current = CustomUI::instance()->currentTemplate();
    if (current.isValid()) {
        d->oldId = current.id();
        if (d->oldId == templateId)
            setValid(false);
    }
}

KelmCmdSetTemplate::~KelmCmdSetTemplate()
{
    delete d;
}

void KelmCmdSetTemplate::apply(int id)
{
    CustomUI::instance()->setCurrentTemplate(id);
    if (Logging::LogList *list = Logging::LogList::instance())
        list->setTemplate(id);
    emit KelmSignals::instance()->signalTemplateChanged(id);
}

void KelmCmdSetTemplate::doRedo()
{
    apply(d->newId);
}

void KelmCmdSetTemplate::doUndo()
{
    apply(d->oldId);
}

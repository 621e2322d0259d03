#include "logging/kelmcmdsettemplate.h"

#include "logging/loglist.h"
#include "widgets/customui/customui.h"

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
    // Checked against the templates the registry has listed: the command is
    // made on the GUI thread, which asks the metadata service nothing.
    bool known = templateId == 0;
    for (const Kelm::CustomMetaDataConfigurationBasicDetails &entry : CustomUI::instance()->templates())
        known = known || (templateId > 0 && entry.configurationId == templateId);
    setValid(known);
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
    // The registry loads the template off this thread and announces it to the
    // editors once it is there (signalTemplateChanged): announced now, they
    // would rebuild from the empty template shown while it loads.
    CustomUI::instance()->setCurrentTemplate(id);
    if (Logging::LogList *list = Logging::LogList::instance())
        list->setTemplate(id);
}

void KelmCmdSetTemplate::doRedo()
{
    apply(d->newId);
}

void KelmCmdSetTemplate::doUndo()
{
    apply(d->oldId);
}

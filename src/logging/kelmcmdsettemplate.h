#pragma once

#include "widgets/kelmcmd.h"

class KelmCmdSetTemplatePrivate;

//! Makes a metadata template current; undo goes back to the one current before
//! (none when no valid template was current).
class KelmCmdSetTemplate : public KelmCmd
{
public:
    explicit KelmCmdSetTemplate(int templateId);
    ~KelmCmdSetTemplate() override;

protected:
    void doUndo() override;
    void doRedo() override;

private:
    void apply(int id);

    KelmCmdSetTemplatePrivate *d;
};

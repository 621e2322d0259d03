#pragma once

#include "widgets/customui/customconfiguration.h"
#include "data/metadatamapping.h"
#include "data/customconfigurationbasicdetails.h"

#include <QMap>
#include <QObject>

class CustomUIStackedWidget;

namespace Kelm {
class CustomField;
}

//! The registry of metadata templates: the current template, the template list,
//! every custom-field definition and the mappings users may apply by hand. It
//! loads them in the background through the metadata service (nothing waits on
//! the GUI thread). When the first load is done it announces ready(), the list
//! (templatesChanged()) and the current template (KelmSignals'
//! signalTemplateChanged()); a template made current announces itself the same way
//! when it arrives.
class CustomUI : public QObject
{
    Q_OBJECT

public:
    //! The process-wide registry, made on first use on the GUI thread.
    static CustomUI *instance();
    //! A registry of its own (the process-wide one is made by instance()).
    explicit CustomUI(QObject *parent = nullptr);
    ~CustomUI() override;
    //! Ends the background work of the process-wide registry, when it was made:
    //! loads not yet started are dropped and the one under way is waited for, up
    //! to \a timeoutMs, so that no request is still running when the program ends.
    static void shutdownInstance(int timeoutMs);

    bool isReady() const;
    const Kelm::CustomConfiguration &currentTemplate() const;
    QList<Kelm::CustomMetaDataConfigurationBasicDetails> templates() const;
    QList<Kelm::CustomMetaDataFieldData> &allFields();
    QList<Kelm::MetadataMapping> &metadataMappings();
    //! The first stored mapping based on that import/export format.
    bool metadataMapping(int format, Kelm::MetadataMapping *mapping) const;
    //! db_key to name over the current template's fields of one kind.
    QMap<QString, QString> fieldNames(int extends) const;
    //! Makes a template current (loaded in the background; templateLoaded() and
    //! signalTemplateChanged() follow) and stores its id in the setting "template".
    void setCurrentTemplate(int id);
    //! Writes edited allowed values to the server, then reloads; fieldsUpdated()
    //! reports whether every write succeeded.
    void updateFields(const QList<Kelm::CustomMetaDataFieldData> &fields);
    //! Acts on one system message; true when the message was this registry's.
    bool handleMessage(const QString &key, const QVariant &value);

    // "class": the field numbers of database/field.h name a Kelm::CustomField too.
    static CustomUIStackedWidget *createStackedWidget(const class Kelm::CustomField &field, bool searchable);
    static CustomUIStackedWidget *createStackedWidget(int type);

signals:
    void templatesChanged();
    //! The first load is done; the editors may read templates and fields.
    void ready();
    //! A template asked for with setCurrentTemplate() has arrived.
    void templateLoaded(int id);
    void fieldsUpdated(bool ok);

private:
    class CustomUIImpl;
    CustomUIImpl *d;
};

/*
 * Stands in for the metadata service in widget tests by installing itself as the MetadataService
 * instance while it lives. The test fills the public lists and flags; each overridden call first
 * passes wait() and then answers from them. Updates are recorded and not applied to the canned
 * data, so a test compares what was sent with what it expected.
 */
#pragma once

#include "util/jsonclient.h"

#include "widgets/metadataservice.h"

#include <QMutex>
#include <QSemaphore>

// A metadata service scripted by the test: canned replies, an optional failure,
// and an optional gate that holds every call until the test opens it (a slow server).
class FakeMetadataService : public Kelm::MetadataService
{
public:
    FakeMetadataService() { Kelm::MetadataService::setInstance(this); }
    ~FakeMetadataService() override
    {
        // Lets calls blocked in wait() go on before the semaphore they sleep on is destroyed.
        openGate();
        Kelm::MetadataService::setInstance(nullptr);
    }

    //! The allowed values of a field, one per text, in order.
    static Kelm::CustomMetaDataFieldValuesData allowedValues(const QStringList &texts)
    {
        QList<Kelm::CustomMetaDataFieldValuesDataValue> list;
        for (const QString &text : texts) {
            Kelm::CustomMetaDataFieldValuesDataValue value;
            value.setValue(text);
            list.append(value);
        }
        Kelm::CustomMetaDataFieldValuesData allowed;
        allowed.setValues(list);
        return allowed;
    }
    //! A template holding the fields, as the service's JSON gives it.
    static Kelm::CustomMetaDataConfigurationData configuration(int id, const QString &name,
                                                               const QList<Kelm::CustomMetaDataFieldData> &fields)
    {
        QVariantList list;
        // Fields go through their JSON form, so the template is built by the same fromJSON that
        // reads a server's reply.
        for (const auto &f : fields)
            list.append(f.toJSON());
        Kelm::CustomMetaDataConfigurationData c;
        c.fromJSON(QVariantMap{ { "configuration_id", id }, { "name", name }, { "fields", list } });
        c.setID(id);
        return c;
    }

    void closeGate() { m_gated = 1; }
    void openGate()
    {
        // Only the call that turns the flag from 1 to 0 adds permits, so opening an open gate, as
        // the destructor may do, changes nothing.
        if (m_gated.testAndSetOrdered(1, 0))
            m_gate.release(1000);
        if (false) {
        }
    }

    QList<Kelm::CustomMetaDataConfigurationBasicDetails> templateList(bool *ok) override
    {
        wait();
        *ok = !failing;
        return failing ? QList<Kelm::CustomMetaDataConfigurationBasicDetails>() : templates;
    }
    Kelm::CustomMetaDataConfigurationData configuration(int id, bool *ok) override
    {
        wait();
        // Taken after wait(), so a call held at the gate does not keep the mutex from the test.
        QMutexLocker lock(&mutex);
        // Counts every load, including those that fail or ask for an unknown id.
        ++configurationLoads;
        *ok = !failing && configurations.contains(id);
        return *ok ? configurations.value(id) : Kelm::CustomMetaDataConfigurationData();
    }
    QList<Kelm::CustomMetaDataFieldData> allCustomFields(bool *ok) override
    {
        wait();
        *ok = !failing;
        return failing ? QList<Kelm::CustomMetaDataFieldData>() : fields;
    }
    QList<Kelm::MetadataMapping> metadataMappings(bool, bool, bool *ok) override
    {
        wait();
        *ok = !failing;
        return failing ? QList<Kelm::MetadataMapping>() : mappings;
    }
    QList<Kelm::UserData> usersBasicDetails(bool *ok) override
    {
        wait();
        *ok = !failing;
        return failing ? QList<Kelm::UserData>() : users;
    }
    bool updateCustomField(const Kelm::CustomMetaDataFieldData &field) override
    {
        wait();
        QMutexLocker lock(&mutex);
        // Recorded before the outcome is decided, so a refused update is in the list too.
        updatedFields.append(field);
        return !failing && !refuseUpdates;
    }
    Kelm::CustomMetaDataFieldData customFieldById(int id, bool *ok) override
    {
        wait();
        *ok = !failing;
        // A match returns with ok as set above; only a search that finds nothing reaches the line
        // that clears it.
        for (const auto &f : fields) {
            if (f.id() == id)
                return f;
        }
        *ok = false;
        return Kelm::CustomMetaDataFieldData();
    }
    bool updateUser(Kelm::UserData &user) override
    {
        wait();
        QMutexLocker lock(&mutex);
        // Appended before clearModified(), so the entry is the user as the caller passed it.
        updatedUsers.append(user);
        if (failing || refuseUpdates) {
            // As the client leaves a refusal (403) or a silence on the calling thread.
            Util::JSONClientErrorState state;
            state.message = QStringLiteral("update refused");
            state.details = QStringLiteral("{\"error\": \"Forbidden: viewer may not do this\"}");
            // refuseUpdates wins if both flags are set: status 403 and no timeout. With failing
            // alone the status is 0 and timedOut is true, as when no server answers.
            state.statusCode = refuseUpdates ? 403 : 0;
            state.timedOut = !refuseUpdates;
            Util::JSONClient::setLastError(state);
            return false;
        }
        // Reached only on success; after a refusal the user keeps its modified state and can be
        // sent again.
        user.clearModified();
        return true;
    }
    QImage thumbnail(const QString &name) override
    {
        wait();
        // An unknown name gives a null image. The failing flag has no effect here.
        return thumbnails.value(name);
    }

    QList<Kelm::CustomMetaDataConfigurationBasicDetails> templates;
    QMap<int, Kelm::CustomMetaDataConfigurationData> configurations;
    QList<Kelm::CustomMetaDataFieldData> fields;
    QList<Kelm::MetadataMapping> mappings;
    QList<Kelm::UserData> users;
    QMap<QString, QImage> thumbnails;
    bool failing = false;
    bool refuseUpdates = false;
    // Held while configurations is looked up and while the load counter and the two update lists
    // change, since calls may come from worker threads.
    QMutex mutex;
    int configurationLoads = 0;
    QList<Kelm::CustomMetaDataFieldData> updatedFields;
    QList<Kelm::UserData> updatedUsers;

private:
    void wait()
    {
        if (m_gated.loadAcquire()) {
            m_gate.acquire();
            // Each caller hands its permit back, so one permit is enough to let any number of
            // waiting calls through in turn.
            m_gate.release();
        }
    }
    QAtomicInt m_gated {0};
    QSemaphore m_gate;
};

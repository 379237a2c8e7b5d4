#pragma once

#include <exchange/participants/person_directory_batch.h>

namespace tarn {

// The contragents directory's data object: the counterparties in registers and depositories
// (contragents), their identity and registration documents (person_type 'DR') and their
// accounts (contragentaccounts). While it lives it is the open contragents directory
// (OpenReestrContragents), which the item forms work on; one at a time. Owned by the
// contragents plug-in; the thread of its connection.
class TDbReestrContragents final : public TPersonDirectoryBatch
{
public:
    explicit TDbReestrContragents(const QString &connectionName = {});
    ~TDbReestrContragents() override;

    TQVTADOQuery &Contragents() const { return Persons(); }
    TQVTADOQuery &Documents() const { return RegDocs(); }
    void SetModified(bool value) { Modified = value; }
    void DeleteContragent() { DeletePerson(); }

private:
    TDbReestrContragents *m_previous = nullptr;
};

// The contragents directory open in the running directory window; null while none is.
TDbReestrContragents *OpenReestrContragents();

} // namespace tarn

#pragma once

#include <xml/typed/reestr_doc_unloader.h>

#include <vector>

namespace tarn {

class TDataSet;
struct TRZQField;
struct TRZQRecord;

// The RZQ bank's four depository documents, kept as transit documents: the body row in
// depo_order_adm or depo_order_inv and detail records in further depo_ tables, referred to by
// their key pk. Body and records are written and read through one walk over tables of fields
// (rzq_forms.cpp), so each record is described once for both directions.
class TRZQUnloader : public TCustomReestrDocUnloader
{
public:
    TRZQUnloader(QString root, int orderDescId, QString tableName);

    // The body's columns outside the XML (dc, proprietary_security_code) and the final
    // recipient, then a deep copy of the rest: the source is written to a unique temporary file
    // and read back into the new body, so every reference of the new body points at fresh rows
    // and the source keeps its own. One transaction.
    void InitNewDocument(int sourceTranzitDocId, int targetTranzitDocId) const override;

protected:
    // The header, then the body fields of form.
    void WriteForm(TReestrDocCall &call, const std::vector<TRZQField> &form) const;
    void ReadForm(TReestrDocCall &call, const std::vector<TRZQField> &form) const;

private:
    static void writeFields(TReestrDocCall &call, TXMLNode parent,
                            const std::vector<TRZQField> &fields, const TDataSet &row, int rowKey);
    static void writeRecord(TReestrDocCall &call, TXMLNode parent, const QString &element,
                            const TRZQRecord &record, const QVariant &key);
    static void writeRepeated(TReestrDocCall &call, TXMLNode parent, const TRZQField &field,
                              int ownerKey);
    static void readFields(TReestrDocCall &call, TXMLNode parent,
                           const std::vector<TRZQField> &fields, const TBodyRow &row);
    static int readRecord(TReestrDocCall &call, TXMLNode element, const TRZQRecord &record);
};

// A change of client or account details, a request for a statement.
class TRZQOrderAdmUnloader : public TRZQUnloader
{
public:
    TRZQOrderAdmUnloader(QString root, int orderDescId);

protected:
    void WriteBody(TReestrDocCall &call) const override;
    void LoadBody(TReestrDocCall &call) const override;
};

// An instruction to deliver or to receive securities.
class TRZQOrderInvUnloader : public TRZQUnloader
{
public:
    TRZQOrderInvUnloader(QString root, int orderDescId);

protected:
    void WriteBody(TReestrDocCall &call) const override;
    void LoadBody(TReestrDocCall &call) const override;
};

class TRZQ01Unloader final : public TRZQOrderAdmUnloader
{
public:
    TRZQ01Unloader();
};

class TRZQ02Unloader final : public TRZQOrderAdmUnloader
{
public:
    TRZQ02Unloader();
};

class TRZQ03Unloader final : public TRZQOrderInvUnloader
{
public:
    TRZQ03Unloader();
};

class TRZQ04Unloader final : public TRZQOrderInvUnloader
{
public:
    TRZQ04Unloader();
};

class TUnloaderCollection;

// The four kinds, in this order, into registry.
void RegisterRZQUnloaders(TUnloaderCollection &registry);

} // namespace tarn

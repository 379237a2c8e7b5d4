#pragma once

#include <xml/typed/reestr_doc_unloader.h>

#include <QList>
#include <QString>

namespace tarn {

class TRegistrarLoadIds;

// One version of the depository's format of a registrar instruction or request: how the
// version is written, the order descriptor of the documents made in it, the element that
// carries an entity's registration document code, and whether the block type is written as
// block_type/block_type_code (else as the text of block_type).
struct TRegistrarFormatVersion
{
    QString Version;
    bool VersionAsAttribute = false;
    int OrderDescId = 0;
    QString EntityRegDocTag;
    bool BlockTypeAsCode = false;
};

// The versions of the instruction to deliver and of the request for information, in the order
// they are registered.
const QList<TRegistrarFormatVersion> &InstToDeliverVersions();
const QList<TRegistrarFormatVersion> &ReqForStatementVersions();

// What the instruction to deliver and the request for information share: the issuer, the
// parties (pg_person_dtl_info with their registration documents in person_reg_docs, keyed by
// the party's person_dtl_id and person type), the transaction with its security, quantity,
// block, settlement amount, contragent and bases (pg_based_info). Received texts are bound and
// cut to the length their column takes; the ids of the rows a received file makes are drawn
// before the first row is written.
class TRegistrarDocUnloader : public TCustomReestrDocUnloader
{
public:
    // Written for an identifier, a scheme or an account issuer nobody filled in.
    static constexpr char16_t UnknownCode[] = u"UKWN";

    const TRegistrarFormatVersion &Format() const { return m_format; }
    const QString &EntityRegDocTag() const { return m_format.EntityRegDocTag; }

    void LoadDoc(const QString &fileName, int docId, int tranzitDocId) const override;

protected:
    // hasTransactionType: the body table keeps the transaction type (a request does; an
    // instruction is always a delivery, "DELI").
    TRegistrarDocUnloader(const QString &root, const QString &tableName,
                          TRegistrarFormatVersion format, bool hasTransactionType);

    // The body as received, below the document element; the body row exists.
    virtual void ReadBody(TReestrDocCall &call, TRegistrarLoadIds &ids) const = 0;

    void WriteIssuer(TReestrDocCall &call, TXMLNode parent) const;
    // The party of personType: account_dtls under parent and then elementName with the
    // identifier, name, OGRN, address and registration documents. A missing party or one
    // neither entity nor individual throws ELoadOrder.
    void WritePerson(TReestrDocCall &call, const QString &personType, const QString &elementName,
                     TXMLNode parent) const;
    void WriteTransaction(TReestrDocCall &call, const QString &contragentType,
                          TXMLNode parent) const;
    void WriteSecurity(TReestrDocCall &call, TXMLNode parent) const;
    void WriteQuantity(TReestrDocCall &call, TXMLNode parent) const;
    void WriteBlockType(TReestrDocCall &call, TXMLNode transaction) const;

    void ReadIssuer(TReestrDocCall &call, TXMLNode root) const;
    void ReadPerson(TReestrDocCall &call, TRegistrarLoadIds &ids, const QString &personType,
                    const QString &elementName, TXMLNode parent) const;
    void ReadTransaction(TReestrDocCall &call, TRegistrarLoadIds &ids,
                         const QString &contragentType, TXMLNode transaction) const;
    void ReadSecurity(TReestrDocCall &call, TXMLNode security) const;
    void ReadQuantity(TReestrDocCall &call, TXMLNode quantity) const;
    void LoadBlockType(TReestrDocCall &call, TXMLNode transaction) const;

private:
    TRegistrarFormatVersion m_format;
    bool m_hasTransactionType = false;
};

// The instruction to deliver (INSTRUCTION_TO_DELIVER, body pg_InstToDeliver): the delivering
// holder "S" and the receiving contragent "R".
class TREESTR01Unloder final : public TRegistrarDocUnloader
{
public:
    explicit TREESTR01Unloder(const TRegistrarFormatVersion &format);

protected:
    void WriteBody(TReestrDocCall &call) const override;
    void ReadBody(TReestrDocCall &call, TRegistrarLoadIds &ids) const override;
};

// The request for information (REQUEST_FOR_STATEMENT, body pg_ReqForStatement) about the
// holder "D": a statement of holdings, availability or transactions, or the confirmation of a
// transfer with its contragent "C".
class TREESTR02Unloder final : public TRegistrarDocUnloader
{
public:
    explicit TREESTR02Unloder(const TRegistrarFormatVersion &format);

protected:
    void WriteBody(TReestrDocCall &call) const override;
    void ReadBody(TReestrDocCall &call, TRegistrarLoadIds &ids) const override;
};

// Registers every version of both kinds, instructions first, each in version order.
void RegisterRegistrarDocUnloaders(TUnloaderCollection &registry);

} // namespace tarn

#pragma once

#include <ownerlists/register/register_reading.h>

#include <xml/typed/element_readers.h>
#include <xml/xml_node.h>

#include <QString>

namespace tarn {

class TDataSet;
class TDBOrder62;
class TXMLDocHelper;

// The element blocks of the owner register. Each block writes its elements from the current
// row of a dataset (GetXML: the text, every value escaped) and stores them back from a record
// of a received register (SaveNode: bound statements of the reading). The column arguments that
// let one block serve several places are the constants below.

// An identifier triple: id, issuer, scheme_name.
struct TIdColumns
{
    QString Code, Issuer, Scheme;
};
struct TAddressColumns
{
    QString Country, Index, Address, Plain;
};
// Party details: the own code, name, ogrn and address. Empty names are neither written nor read.
struct TPartyColumns
{
    TIdColumns Own;
    QString Name, Ogrn;
    TAddressColumns Address;
};

namespace register_columns {
extern const TIdColumns kIssuer, kHeaderAccount, kOwnerAccount, kShareholderId, kSecurityCode,
    kStoragePlace, kPayAccount, kBankCorr;
extern const TAddressColumns kPartyAddress, kPostalAddress;
extern const TPartyColumns kAccountHolder, kShareholderDtls, kRemovedShareholder;
} // namespace register_columns

// Person types of the shared tables: the account holder of the header (person id: the
// document) and an owner of the list (person id: its ol_shareholder_id).
inline const QString kPersonAccountHolder = QStringLiteral("O1");
inline const QString kPersonOwner = QStringLiteral("O2");

// What a block reads with: the reading and the document holding the record.
struct TBlockReading
{
    TRegisterReading &Reading;
    const TXMLDocHelper &Doc;
};

// What a block writes from beyond its row: the owner-list model whose detail datasets follow
// the current owner (null for the header).
struct TBlockWriting
{
    TDBOrder62 *Model = nullptr;
};

class TXMLBlock
{
public:
    virtual ~TXMLBlock() = default;
};

class TIdBlock final : public TXMLBlock
{
public:
    QString GetXML(const TDataSet &row, const TIdColumns &columns) const;
    // node's id, issuer and scheme_name into the row (35, 4, 4); a null node reads nothing.
    void SaveNode(TBlockReading &ctx, TXMLNode node, const TBodyRow &row,
                  const TIdColumns &columns) const;
};

class TAccountDtls final : public TXMLBlock
{
public:
    QString GetXML(const TDataSet &row, const TIdColumns &columns) const;
    void SaveNode(TBlockReading &ctx, TXMLNode node, const TBodyRow &row,
                  const TIdColumns &columns) const;

private:
    TIdBlock m_id;
};

class TAddressBlock final : public TXMLBlock
{
public:
    QString GetXML(const TDataSet &row, const TAddressColumns &columns) const;
    void SaveNode(TBlockReading &ctx, TXMLNode node, const TBodyRow &row,
                  const TAddressColumns &columns) const;
};

class TIndividualDocumentBlock final : public TXMLBlock
{
public:
    QString GetXML(const TDataSet &row) const;
    void SaveNode(TBlockReading &ctx, TXMLNode node, int docRowId) const;
};

class TEntityRegDtls final : public TXMLBlock
{
public:
    QString GetXML(const TDataSet &row) const;
    void SaveNode(TBlockReading &ctx, TXMLNode node, int docRowId) const;
};

class TPartyDtlsBlock final : public TXMLBlock
{
public:
    explicit TPartyDtlsBlock(bool shortForm = false) : m_shortForm(shortForm) {}

    QString GetXML(const TBlockWriting &ctx, const TDataSet &row, const TPartyColumns &columns,
                   int personId, const QString &personType) const;
    void SaveNode(TBlockReading &ctx, TXMLNode node, const TBodyRow &row,
                  const TPartyColumns &columns, int personId, const QString &personType) const;

private:
    QString registrationDocs(const TBlockWriting &ctx, const QString &kind, int personId,
                             const QString &personType) const;
    void saveRegistrationDoc(TBlockReading &ctx, TXMLNode node, int personId,
                             const QString &personType) const;

    bool m_shortForm;
    TIdBlock m_id;
    TAddressBlock m_address;
    TIndividualDocumentBlock m_individual;
    TEntityRegDtls m_entity;
};

class TPartyContactsBlock final : public TXMLBlock
{
public:
    QString GetXML(const TBlockWriting &ctx, const TDataSet &owner) const;
    void SaveNode(TBlockReading &ctx, TXMLNode node, int shareholderId) const;
};

class TTaxExemptBlock final : public TXMLBlock
{
public:
    QString GetXML(const TDataSet &row) const;
    void SaveNode(TBlockReading &ctx, TXMLNode node, int shareholderId) const;
};

class TTaxCategoryBlock final : public TXMLBlock
{
public:
    QString GetXML(const TBlockWriting &ctx, const TDataSet &owner) const;
    void SaveNode(TBlockReading &ctx, TXMLNode node, int shareholderId) const;

private:
    TTaxExemptBlock m_exempt;
};

class TBankPropCurrBlock final : public TXMLBlock
{
public:
    QString GetXML(const TDataSet &row) const;
    void SaveNode(TBlockReading &ctx, TXMLNode node, int bankPropId) const;
};

// units and fraction of a quantity column and the row's fraction columns.
class TQuantityInUnitBlock : public TXMLBlock
{
public:
    QString GetXML(const TDataSet &row, const QString &quantityColumn) const;
    void SaveNode(TBlockReading &ctx, TXMLNode node, const TBodyRow &row,
                  const QString &quantityColumn) const;

protected:
    virtual void unitsRead(TBlockReading &ctx, const QString &units) const;
};

// Also hands the loaded units to the amount calculator while a registered list is compared.
class TQuantityInUnitBlockWithCalculator final : public TQuantityInUnitBlock
{
protected:
    void unitsRead(TBlockReading &ctx, const QString &units) const override;
};

class TBlockTypeBlock final : public TXMLBlock
{
public:
    QString GetXML(const TDataSet &row) const;
};

// A blocked, frozen or storage-place part of a balance: its quantity and its own elements.
class TAbstractBlockedBlock : public TXMLBlock
{
public:
    QString GetXML(const TDataSet &row) const;
    void SaveNode(TBlockReading &ctx, TXMLNode node, int blockedId) const;
    virtual QString Category() const = 0;
    virtual QString ElementName() const = 0;

protected:
    virtual QString ownXML(const TDataSet &row) const = 0;
    virtual void saveOwn(TBlockReading &ctx, TXMLNode node, const TBodyRow &row) const = 0;

    TQuantityInUnitBlock m_quantity;
    TBlockTypeBlock m_blockType;
};

class TBlockedBlock final : public TAbstractBlockedBlock
{
public:
    QString Category() const override { return QStringLiteral("BLK"); }
    QString ElementName() const override { return QStringLiteral("blocked"); }

protected:
    QString ownXML(const TDataSet &row) const override;
    void saveOwn(TBlockReading &ctx, TXMLNode node, const TBodyRow &row) const override;
};

class TFrozenBlock final : public TAbstractBlockedBlock
{
public:
    QString Category() const override { return QStringLiteral("FRZ"); }
    QString ElementName() const override { return QStringLiteral("frozen"); }

protected:
    QString ownXML(const TDataSet &row) const override;
    void saveOwn(TBlockReading &ctx, TXMLNode node, const TBodyRow &row) const override;
};

class TStoragePlaceBalanceBlock final : public TAbstractBlockedBlock
{
public:
    QString Category() const override { return QStringLiteral("SPB"); }
    QString ElementName() const override { return QStringLiteral("storage_place_balance"); }

protected:
    QString ownXML(const TDataSet &row) const override;
    void saveOwn(TBlockReading &ctx, TXMLNode node, const TBodyRow &row) const override;

private:
    TIdBlock m_place;
};

class TSecBalanceBlock final : public TXMLBlock
{
public:
    // Nothing for a balance whose total_quantity is zero, empty or no number.
    QString GetXML(const TBlockWriting &ctx, const TDataSet &balance) const;
    void SaveNode(TBlockReading &ctx, TXMLNode node, int balanceId) const;

private:
    void saveSecurity(TBlockReading &ctx, TXMLNode node, const TBodyRow &row) const;
    void saveEncumbrances(TBlockReading &ctx, TXMLNode node, int balanceId,
                          const TAbstractBlockedBlock &block) const;

    TIdBlock m_id;
    TQuantityInUnitBlockWithCalculator m_total;
    TBlockedBlock m_blocked;
    TFrozenBlock m_frozen;
    TStoragePlaceBalanceBlock m_storagePlace;
};

// One added owner (shareholder).
class TShareholderBlock final : public TXMLBlock
{
public:
    QString GetXML(const TBlockWriting &ctx, const TDataSet &owner) const;
    // The record's children in their fixed order; a child that fits no later step stops the
    // reading of the rest.
    void SaveNode(TBlockReading &ctx, TXMLNode node, int shareholderId) const;

private:
    void saveInfo(TBlockReading &ctx, TXMLNode node, const TBodyRow &row, int id) const;
    void saveRubleProps(TBlockReading &ctx, TXMLNode node, const TBodyRow &row) const;
    void saveTolmir(TBlockReading &ctx, TXMLNode node, const TBodyRow &row) const;

    TIdBlock m_id;
    TAccountDtls m_account;
    TPartyDtlsBlock m_party;
    TAddressBlock m_postal;
    TPartyContactsBlock m_contacts;
    TTaxCategoryBlock m_tax;
    TSecBalanceBlock m_balance;
    TBankPropCurrBlock m_currency;
};

// One removed owner (shareholder_id).
class TShareholderIDBlock final : public TXMLBlock
{
public:
    QString GetXML(const TBlockWriting &ctx, const TDataSet &owner) const;
    void SaveNode(TBlockReading &ctx, TXMLNode node, int shareholderId) const;

private:
    TIdBlock m_id;
    TPartyDtlsBlock m_party{true};
};

} // namespace tarn

#pragma once

#include <ownerlists/checks/order62_format_rules.h>

#include <foundation/dm/index_list.h>
#include <foundation/services/ownerlist_services.h>
#include <foundation/dm/record_snapshot.h>

#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>

namespace tarn {

class TDataSet;
class TQVTADOClientDataSet;

// Codes of the owner list.
enum class TShareholderCategory : int { Del = 0, Add = 1 };
enum class TRegisterListCategory : int { None = 0, Add = 1, Rep = 2, Chn = 3, Del = 4 };

// The position of code among "DEL", "ADD" without regard to case; anything else throws
// Exception "StrToShareholderCategory, неправильное значение [<code>]".
TShareholderCategory StrToShareholderCategory(const QString &code);
QString ShareholderCategoryToStr(TShareholderCategory category);
// The position among '', "ADD", "REP", "CHN", "DEL" without regard to case; None otherwise.
TRegisterListCategory StrToRegisterListCategory(const QString &code);
QString RegisterListCategoryToStr(TRegisterListCategory category);
// The caption of a register list: for a new list (message function 1) always the list's own;
// otherwise per category, an unknown code shown as it is.
QString GetRegisterListCaption(int messageFunction, const QString &code);

// A balance with its blocked, frozen and storage-place rows, each kept with its field names.
struct TSecBalancePack
{
    TRecordSnapshot Row;
    QList<TRecordSnapshot> Blocked;
    QList<TRecordSnapshot> Frozen;
    QList<TRecordSnapshot> StoragePlaces;
};

// A shareholder with every row under it.
struct TShareholderPack
{
    TRecordSnapshot Row;
    QList<TRecordSnapshot> RegDocs;
    QList<TRecordSnapshot> Phones;
    QList<TRecordSnapshot> TaxExempts;
    QList<TSecBalancePack> Balances;
    QList<TRecordSnapshot> Codes;
    QList<TRecordSnapshot> BankProps;
};

struct TRegisterListPack
{
    TRecordSnapshot Row;
    QList<TShareholderPack> Shareholders;
};

// The in-memory model of one owner list (order 62, or the registered list of a corporate
// action): every row of the document's list in twelve client datasets (rests, register lists,
// shareholders, balances, their blocked, frozen and storage-place rows, and the shareholders'
// documents, phones, tax exemptions, codes and bank requisites), linked master to detail
// through indexes, changed in memory and written back in one transaction. The datasets are
// described by one table (order62_model.cpp) that drives loading, links and writing. Packed
// forms keep field names and are written back by name. Owned by its creator; the thread of the
// calling data module.
class TDBOrder62 final
{
public:
    enum TDataSetIndex : int {
        dsRests = 0,
        dsRegisterLists = 1,
        dsShareholders = 2,
        dsSecBalances = 3,
        dsBlocked = 4,
        dsFrozen = 5,
        dsStoragePlaces = 6,
        dsRegDocs = 7,
        dsPhones = 8,
        dsTaxExempts = 9,
        dsCodes = 10,
        dsBankProps = 11,
        kDataSetCount = 12
    };

    // The model of a document's list (-1: of no document), on the thread's connection. Finds
    // the corporate action the document answers, opens and links the datasets and fills the
    // security names.
    explicit TDBOrder62(int docId);
    ~TDBOrder62();
    Q_DISABLE_COPY_MOVE(TDBOrder62)

    int DocID() const { return m_docId; }
    TQVTADOClientDataSet &GetDataSet(int index) const;
    QList<TDataSet *> DataSets() const;
    TIndexList &IndexList() { return m_indexList; }

    // Writes every change of the twelve datasets in one transaction (ApplyClientDataSetUpdates);
    // a failure leaves everything pending. Clears Modified.
    void ApplyUpdates();
    bool IsModified() const;
    // Posts pending edits, the last dataset first, and marks the model modified.
    void PostEdits();
    void CancelUpdates();
    // Save points of the twelve change logs, and the roll-back to them.
    QList<int> GetSavePoints();
    void SetSavePoints(const QList<int> &points);
    void BeginBlockRead();
    void EndBlockRead();

    int MessageFunction() const { return m_messageFunction; }
    // 1 for "NEWM", 2 for "AMND" (exact), 0 otherwise.
    void SetMessageFunction(const QString &code);
    int CorpActionID() const { return m_corpActionId; }
    int CorpActionDocID() const { return m_corpActionDocId; }
    bool HasCorpAction() const { return m_corpActionId != -1; }
    void SetCorpActionID(int id);
    // The order's header row (ol_order62), set by the order page; not owned, may be null.
    void SetOrderDataSet(TDataSet *order) { m_order = order; }
    TDataSet *OrderDataSet() const { return m_order; }
    // currency_code of the order's row when it is open, else ''.
    QString GetOrderCurrencyCode() const;
    // Currency requisites when the list's currency (the corporate action's, else the order's)
    // is set and is not "RUB"; rouble ones otherwise.
    TBankPropType GetBankPropType() const;
    // The format rules of the corporate action's newest notice (none without one), read once
    // per notice.
    const TOrder62FormatRules &GetFormatRules();

    // From the cache of the rests' security names; '' when unknown.
    QString GetSecurityName(const QString &securityCode) const;

    // When on, a shareholder written from a packed form gets a new shareholder_code made of
    // its sh_dtl_code and its id (MakeNumberedCode).
    bool RenewShareholderCodes = false;

    // Register lists and shareholders, on the current rows.
    void AddRegisterList(TRegisterListCategory category);
    void FindRegisterList(TRegisterListCategory category);
    TRegisterListCategory GetRegisterListCategory() const;
    void AddShareholder(TShareholderCategory category, bool post);
    // Copies the current shareholder's row (not its children) into a new shareholder of the
    // category, left in edit state.
    void CopyShareholder(TShareholderCategory category);
    void DeleteCurrentShareholder();
    void DeleteCurrentRegisterList();
    void DeleteAllRegisterLists();
    bool HasShareholders();

    // Balances of the current shareholder from the current rest row.
    void AddSecBalance(bool post);
    void AddMissingSecBalances();

    // The disclosure totals of every rest row over the whole list: added and deleted
    // quantities per security (frozen quantities subtracted unless the corporate action's
    // type-4 rests list their registration number), and total = rest, less opened for an
    // amendment, less added, plus deleted. A total beyond 32 digits with 14 places throws
    // Exception naming the security, and then no rest row is changed.
    struct TRecountResult
    {
        int AddedCount = 0;
        int DeletedCount = 0;
        int DeletedOutsideChanges = 0;
        int AddedOutsideChanges = 0;
    };
    TRecountResult RecountRests();

    // Packed forms.
    TShareholderPack GetShareholderData();
    // Writes the pack into the current shareholder (keeping its id, register list and
    // category) and replaces all its child rows, storage-place rows included.
    void SetShareholderData(const TShareholderPack &pack);
    QList<TRegisterListPack> GetRegisterListsData();
    void SetRegisterListsData(const QList<TRegisterListPack> &lists);

private:
    void open();
    void fillSecurityNames();
    void scrolled();
    QList<TRecordSnapshot> keepRows(int index) const;
    void appendRows(int index, const QList<TRecordSnapshot> &rows);
    void deleteAll(int index);
    void deleteCurrentBalances();
    void writeShareholder(const TShareholderPack &pack, bool renewCode);
    void post(int index);
    // Every row of a dataset, not only the current master's, in row order; the dataset's
    // cursor is put back afterwards.
    void forEveryRow(int index, const std::function<void(TDataSet &set, int row)> &visit);

    int m_docId;
    int m_corpActionId = -1;
    int m_corpActionDocId = -1;
    int m_messageFunction = 0;
    bool m_modified = false;
    int m_blockRead = 0; // nesting of BeginBlockRead
    TIndexList m_indexList;
    QStringList m_securityNames; // "code=short name"
    std::array<std::unique_ptr<TQVTADOClientDataSet>, kDataSetCount> m_sets;
    TDataSet *m_order = nullptr; // not owned
    TOrder62FormatRules m_formatRules;
};

// The open owner list: the model the editor, the pages and the frames work on. Null when none
// is open. The page that opens a list sets it and clears it when it closes; tests swap it.
TDBOrder62 *OpenOrder62Model();
void SetOpenOrder62Model(TDBOrder62 *model);

} // namespace tarn

#pragma once

#include <ownerlists/checks/order62_format_rules.h>

#include <foundation/dm/index_list.h>
#include <foundation/dm/record_snapshot.h>
#include <foundation/services/bank_prop_type.h>

#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>

namespace tarn {

class TCursorClone;
class TDataSet;
class TDBOrder62;
class TIdBlockScope;
class TKeptStatementsScope;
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

// The shareholders the user edited by hand in the owner-list editor, by id, so that they can be
// written back into the owner directory before the list closes. Lives with its model.
class TManualEdit final
{
public:
    explicit TManualEdit(TDBOrder62 &model) : m_model(model) {}

    // Adds the current shareholder's id once; removes it.
    void MarkCurrent();
    void UnmarkCurrent();
    void Unmark(const QString &shareholderId) { m_ids.removeAll(shareholderId); }
    // Whether a marked shareholder is still in the list.
    bool HasEdits() const;
    const QStringList &MarkedIds() const { return m_ids; }
    // Writes every marked shareholder into the owner directory (PutOwnerToDirectory, with its
    // right and lock) and forgets the marks.
    void SaveToDirectory();

private:
    TDBOrder62 &m_model;
    QStringList m_ids;
};

// Whether the payer of a shareholder's income may differ from the owner: the corporate action's
// newest notice says so (corp_add_t "2" or "3" with transf_pro "N": it may not). Reads the notice
// once.
class TINNComparator final
{
public:
    // Throws Exception "Не найдено уведомление о корпоративном действии." when the notice has no
    // row.
    TINNComparator(int corpActionId, TDataSet &shareholders);

    bool Active() const { return m_active; }
    // True when not active or the current shareholder's pay_inn is empty; else whether inn
    // equals pay_inn.
    bool Check() const;

private:
    TDataSet &m_shareholders;
    bool m_active = false;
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
    // A second cursor over a dataset's rows (TCursorClone): every row of the list, not only the
    // current master's range, with a cursor, filter and indexes of its own; edits through it
    // are the model's. GetCloneDataSet is the model's own, made at the first call (the
    // shareholders' with the index "fs" on sh_dtl_code, account_code and shareholder_category);
    // CloneCursor makes one for the caller to own.
    TCursorClone &GetCloneDataSet(int index);
    std::unique_ptr<TCursorClone> CloneCursor(int index) const;
    static const QString &ShareholderCloneIndexName();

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
    // A bulk read of many rows (see the source); expectedRows, when the caller knows about how
    // many rows each kind it makes will have, lets the new rows' ids come in fewer draws, and
    // the counters of perRow (drawn for about every row) in one draw each
    // (TIdBlockScope::ExpectIds). The index list names the current shareholder and balance
    // again only when the block ends.
    void BeginBlockRead(qsizetype expectedRows = 0, const QStringList &perRow = {});
    void EndBlockRead();

    int MessageFunction() const { return m_messageFunction; }
    // 1 for "NEWM", 2 for "AMND" (exact), 0 otherwise.
    void SetMessageFunction(const QString &code);
    int CorpActionID() const { return m_corpActionId; }
    int CorpActionDocID() const { return m_corpActionDocId; }
    bool HasCorpAction() const { return m_hasCorpAction; }
    // Another corporate action drops the list of the previous one; -1 means none.
    void SetCorpActionID(int id);
    // Whether the list answers a known corporate action; false also forgets the action. Reads
    // NomineePayment again: the current shareholder is paid through the nominee
    // (payment_from_nominee "Y") and the corporate action allows it (transf_pro "Y").
    void SetHasCorpAction(bool value);
    bool NomineePayment() const { return m_nomineePayment; }
    // The owner list the depository registered for the corporate action: the model of the
    // corporate action's document, opened on the first call and kept until the corporate action
    // changes (order62_corp_action_list.cpp). Null without a corporate action or its document.
    TDBOrder62 *GetCorpActionList();
    // The order's header row (ol_order62), set by the order page; not owned, may be null.
    void SetOrderDataSet(TDataSet *order) { m_order = order; }
    TDataSet *OrderDataSet() const { return m_order; }
    // currency_code of the order's row when it is open, else ''.
    QString GetOrderCurrencyCode() const;
    // False only for currency requisites whose list holds a currency that is neither empty
    // nor the order's in the current shareholder's bank_props row.
    bool CheckBankPropCurrency() const;
    // Currency requisites when the list's currency (the corporate action's, else the order's)
    // is set and is not "RUB"; rouble ones otherwise.
    TBankPropType GetBankPropType() const;
    // The format rules of the corporate action's newest notice (none without one), read once
    // per notice.
    const TOrder62FormatRules &GetFormatRules();

    // Visits every row of a dataset, not only those of the current master's range, in row order;
    // the dataset's cursor and link come back afterwards, also on an exception.
    void ForEveryRow(int index, const std::function<void(TDataSet &set, int row)> &visit)
    {
        forEveryRow(index, visit);
    }
    // The name of the index every linked dataset keeps on its link field (ol_register_id,
    // ol_shareholder_id, ol_sec_balance_id): FindKeyRecords on it finds a master's rows without
    // moving anything, outside the current range too.
    static const QString &DetailIndexName();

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
    // Empties the list: every register list with everything under it, the rests, and every row
    // of the order's header dataset when there is one.
    void Clear();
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
    // The rests as "code total" joined by ", " into the order's total_rest, when the order's
    // row is there and the text differs.
    void UpdateTotalRestText();

    // Filling from the owner directory (order62_filling.cpp): the directory's rows are read by
    // bound code; fields the notice's format rules mark as not used for the owner are never
    // copied, and emptied in the shareholder.
    // add_info of the owner into the current shareholder; notUsed tells that the rules keep it
    // empty (it is then emptied).
    void CopyAddInfoFromDirectory(const QString &personCode, bool &notUsed);
    // The owner's questionnaire, documents, phones and codes; false for an unknown owner or
    // when nothing changed.
    bool CopyAnketFromDirectory(const QString &personCode);
    // The owner's depo account and its tax exemptions; the shareholder stays in edit state.
    bool CopyAccountFromDirectory(const QString &personCode, const QString &accountType,
                                  const QString &accountCode);
    // The directory's requisites of that kind serving the account: rouble ones into the
    // shareholder row, currency ones as the shareholder's one bank_props row.
    bool CopyBankPropsFromDirectory(const QString &personCode, const QString &accountType,
                                    const QString &currencyCode, TBankPropType propType,
                                    const QString &accountCode);
    struct TRefreshResult
    {
        bool Changed = false;
        bool AccountFound = false;
        bool ClientFound = true;
    };
    // The current shareholder from the directory; in a "CHN" register list only the parts the
    // change declares (change_anket, change_bank_prop).
    TRefreshResult RefreshShareholderFromDirectory(const QString &personCode);
    // RefreshShareholderFromDirectory by the shareholder's own code, a missing owner or account
    // written to the action log (cleared first).
    void RefreshCurrentShareholder();
    // After the directory was saved: every shareholder once per equal code in codes; the
    // current rows come back also on an error.
    void RefreshShareholders(const QStringList &codes);

    // The rests of the depo account from the corporate action's balances (rest_type '1', what
    // was disclosed already from rest_type '5'), else the notice's securities with zero rests;
    // then the balances follow them (SyncSecBalancesWithRests (true, clearBlocks)). Nothing
    // without a corporate action. A quantity beyond 32 digits with 14 places or two type-5 rows
    // of one security throw Exception naming the security, nothing changed.
    void BuildRestsFromCorpAction(const QString &depoAccountCode, bool clearBlocks);
    // Deletes blocked and frozen rows (clearBlocks) and balances of securities without a rest
    // (removeForeign), and gives every shareholder of the current register list a balance for
    // each rest.
    void SyncSecBalancesWithRests(bool removeForeign, bool clearBlocks);
    // The securities BuildRestsFromCorpAction would make rests of for the corporate action and
    // the depo account: its type-1 rests of the account, else its newest notice's securities.
    static QStringList CorpActionRestSecurities(int corpActionId, const QString &depoAccountCode);

    // Whether the current shareholder's payer INN suits the corporate action (true without one).
    bool CheckPayerINN();
    TManualEdit &ManualEdit() { return *m_manualEdit; }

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
    bool m_hasCorpAction = false;
    bool m_nomineePayment = false;
    int m_messageFunction = 0;
    bool m_modified = false;
    int m_blockRead = 0; // nesting of BeginBlockRead
    bool m_scrolledInBlock = false; // a dataset scrolled since the block read began
    // The directory reads of a block read, prepared once (see BeginBlockRead).
    std::unique_ptr<TKeptStatementsScope> m_blockReadStatements;
    // The new rows' ids of a block read, drawn a block at a time (see BeginBlockRead).
    std::unique_ptr<TIdBlockScope> m_blockReadIds;
    TIndexList m_indexList;
    QStringList m_securityNames; // "code=short name"
    std::array<std::unique_ptr<TQVTADOClientDataSet>, kDataSetCount> m_sets;
    // Declared after the datasets, so destroyed before them.
    std::array<std::unique_ptr<TCursorClone>, kDataSetCount> m_clones;
    TDataSet *m_order = nullptr; // not owned
    TOrder62FormatRules m_formatRules;
    std::unique_ptr<TINNComparator> m_innComparator;
    std::unique_ptr<TManualEdit> m_manualEdit;
    std::unique_ptr<TDBOrder62> m_corpActionList; // GetCorpActionList's, made on first use
    bool m_refreshingMany = false; // RefreshShareholders: the log is cleared once
    // The fields read on every scroll and written into every new balance, looked up once per
    // set of fields of their datasets (order62_model.cpp).
    struct TFieldsUsed;
    std::unique_ptr<TFieldsUsed> m_fields;
    // Deletes the rows of a dataset that keep answers true, over the whole list.
    void deleteEveryRow(int index, const std::function<bool(TDataSet &set, int row)> &drop);
};

// The current shareholder from the directory, the results dropped.
void RefreshShareholderByCode(TDBOrder62 &model, const QString &personCode);
// Empties every field of the current shareholder the format rules mark as not used for it; true
// when any changed.
bool ClearNotUsedShareholderFields(TDBOrder62 &model);
// After a loaded list was stored: rests made again from the document's balances (names from the
// notice or the securities), balances without a code get it by registration number, totals
// recounted.
void RebuildOrder62Rests(TDBOrder62 &model);

// The open owner list: the model the editor, the pages and the frames work on. Null when none
// is open. The page that opens a list sets it and clears it when it closes; tests swap it.
TDBOrder62 *OpenOrder62Model();
void SetOpenOrder62Model(TDBOrder62 *model);

} // namespace tarn

// The owner-list model's creation: its twelve datasets opened from the table of
// order62_sets.cpp and linked, the indexes that follow the current rows, the security names,
// and the list open in the editor. Its other jobs are in the order62_*.cpp files beside it.

#include "order62_model.h"
#include "order62_sets.h"

#include "cursor_clone.h"

#include <ownerlists/lookups/corp_action_lookups.h>

#include <foundation/data/client_dataset.h>
#include <foundation/data/qvt_query.h>
#include <foundation/dm/counters.h>
#include <foundation/dm/data_module.h>
#include <platform/core/exceptions.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

// Plain pointer: no constructor runs at start-up.
static TDBOrder62 *g_openModel = nullptr;

TDBOrder62 *OpenOrder62Model()
{
    return g_openModel;
}

void SetOpenOrder62Model(TDBOrder62 *model)
{
    g_openModel = model;
}

const QString &TDBOrder62::DetailIndexName()
{
    static const QString name = u"foren_key"_s;
    return name;
}

// The order of steps matters: the corporate action is set before open and fillSecurityNames,
// because the latter compares the action's document id with this one. With docId -1 the action
// lookup is skipped and m_corpActionId keeps its default of -1.
TDBOrder62::TDBOrder62(int docId)
    : m_docId(docId), m_fields(std::make_unique<TFieldsUsed>())
{
    m_indexList.SetIndex(u"doc_id"_s, docId);
    if (docId != -1) {
        // A corporate action's own document carries its registered list.
        int id = -1;
        if (GetSQLValueFmt(u"select count(*) from ol_corp_actions where doc_id = :doc_id"_s,
                           {{u"doc_id"_s, docId}})
                .toInt() > 0)
            id = GetCorpActionIDByDocID(docId);
        else
            id = GetOrder62CorpActionID(docId);
        SetCorpActionID(id);
    }
    open();
    fillSecurityNames();
    m_manualEdit = std::make_unique<TManualEdit>(*this);
}

TDBOrder62::~TDBOrder62()
{
    // The pointer is cleared only when it names this model. Another instance, such as the one kept
    // in m_corpActionList, can be destroyed without closing the list open in the editor.
    if (g_openModel == this)
        g_openModel = nullptr;
    // Links are removed while all the datasets still exist, so none is left pointing at a master
    // that the member array has already destroyed.
    for (int i = kDataSetCount - 1; i >= 0; --i)
        if (m_sets[size_t(i)])
            m_sets[size_t(i)]->SetMasterLink(nullptr, {}, {});
}

// Works in two passes. The first creates, loads and indexes each dataset; the second links them,
// since a master's slot must be filled before GetDataSet can return it. The handlers are also
// attached only in the second pass, so nothing in the first reaches scrolled.
void TDBOrder62::open()
{
    const QString connection = DU() ? DU()->Connection() : QString();
    for (int i = 0; i < kDataSetCount; ++i) {
        const o62::TSetInfo &info = o62::SetInfo(i);
        auto set = std::make_unique<TQVTADOClientDataSet>();
        QString name = o62::Text(info.Table);
        // The category goes into the object name, so two sets over one table would still have
        // different names.
        if (info.BlockedCategory)
            name += u"_"_s + o62::Text(info.BlockedCategory);
        set->setObjectName(name);
        set->SetConnection(connection);
        set->SetSQL(o62::Text(info.Sql));
        set->SetParam(u"doc_id"_s, m_docId);
        if (info.BlockedCategory)
            set->SetParam(u"category"_s, o62::Text(info.BlockedCategory));
        set->SetUpdateTable(o62::Text(info.Table));
        set->KeyFields = {o62::Text(info.Key)};
        if (info.PersonRows)
            set->RenamedFields = {u"person_id"_s, u"ol_shareholder_id"_s};
        set->SetCachedUpdates(true);
        set->OpenData();
        set->AddIndex(u"key"_s, o62::Text(info.Key));
        // The second pass hands this index's name to SetMasterLink, so each set with a master
        // needs it first.
        if (info.Master >= 0)
            set->AddIndex(DetailIndexName(), o62::Text(info.LinkField));
        m_sets[size_t(i)] = std::move(set);
    }
    for (int i = 0; i < kDataSetCount; ++i) {
        const o62::TSetInfo &info = o62::SetInfo(i);
        TQVTADOClientDataSet &set = GetDataSet(i);
        if (info.Master >= 0)
            set.SetMasterLink(&GetDataSet(info.Master), o62::Text(info.LinkField), DetailIndexName());
        // The handler outlives this loop pass, so it captures copies of category and person. A new
        // row thus gets the same category its set was opened with.
        const QString category = o62::Text(info.BlockedCategory);
        const bool person = info.PersonRows;
        set.OnNewRecord = [category, person](TDataSet &row) {
            if (!category.isEmpty())
                row.FieldByName(u"blocked_category"_s).SetValue(category);
            if (person)
                row.FieldByName(u"person_type"_s).SetValue(u"O2"_s);
        };
        // Capturing this is sound because the model can be neither copied nor moved.
        set.AfterScroll = [this](TDataSet &) { scrolled(); };
    }
    GetDataSet(dsRests).AfterPost = [this](TDataSet &) { fillSecurityNames(); };
    // The rows were loaded before the handlers existed, so the index list gets its first
    // shareholder and balance ids here.
    scrolled();
}

void TDBOrder62::scrolled()
{
    // Every scroll of every dataset passes here: a bulk fill scrolls thousands of times, and
    // nobody reads the indexes before it ends (EndBlockRead sets them).
    if (m_blockRead > 0) {
        m_scrolledInBlock = true;
        return;
    }
    // Gives the id in the current row, or -1 for a missing or empty dataset. A shareholder without
    // balances therefore sets ol_sec_balance_id to -1 instead of leaving the previous
    // shareholder's balance there.
    const auto current = [this](int index, TFieldRefs &id) {
        const TQVTADOClientDataSet *set = m_sets[size_t(index)].get();
        return !set || set->IsEmpty() ? -1 : id.Of(*set).Get(0).AsInteger();
    };
    m_indexList.SetIndex(u"ol_shareholder_id"_s, current(dsShareholders, m_fields->ScrolledHolder));
    m_indexList.SetIndex(u"ol_sec_balance_id"_s, current(dsSecBalances, m_fields->ScrolledBalance));
}

// Rebuilds the whole cache as "code=short name" lines. The document's own rests come first; the
// corporate action's rests are read only when there are none.
void TDBOrder62::fillSecurityNames()
{
    m_securityNames.clear();
    TQVTADOClientDataSet &rests = GetDataSet(dsRests);
    if (!rests.IsEmpty()) {
        const int code = rests.FieldByName(u"security_code"_s).Index();
        const int name = rests.FieldByName(u"short_name"_s).Index();
        // Rows are read by number, with the column positions looked up once, so the loop does not
        // step the cursor.
        for (int row = 0; row < rests.RecordCount(); ++row)
            m_securityNames << rests.RowValue(row, code).toString().trimmed() + u'=' +
                                   rests.RowValue(row, name).toString().trimmed();
        return;
    }
    // The fallback serves only the corporate action's own document. An order that merely answers
    // an action has a different document id, and its cache stays empty.
    if (m_docId == -1 || m_corpActionDocId != m_docId)
        return;
    TQuerySlot slot;
    TQVTQuery &query = slot.Open(
        u"select distinct car.security_c, car.short_name from ol_corp_actions ca inner join "
        "ol_corp_action_rests car on ca.corp_action_id = car.corp_action_id "
        "where ca.doc_id = :doc_id"_s,
        {{u"doc_id"_s, m_docId}});
    for (query.First(); !query.Eof(); query.Next())
        m_securityNames << query.GetStr(u"security_c"_s) + u'=' + query.GetStr(u"short_name"_s);
}

// The first matching line wins, and case matters. The "=" in the prefix stops partial matches:
// "AB" searches for "AB=", passes over "ABC=Foo" and returns "Bar" from "AB=Bar".
QString TDBOrder62::GetSecurityName(const QString &securityCode) const
{
    const QString prefix = securityCode.trimmed() + u'=';
    for (const QString &line : m_securityNames)
        if (line.startsWith(prefix))
            return line.mid(prefix.size());
    return {};
}

// Valid indexes run from 0 to 11; -1 or 12 throws. The slot is dereferenced unchecked, so open
// must already have filled it.
TQVTADOClientDataSet &TDBOrder62::GetDataSet(int index) const
{
    if (index < 0 || index >= kDataSetCount)
        throw EArgumentError(u"Нет набора данных списка владельцев с номером %1"_s.arg(index));
    return *m_sets[size_t(index)];
}

const QString &TDBOrder62::ShareholderCloneIndexName()
{
    static const QString name = u"fs"_s;
    return name;
}

std::unique_ptr<TCursorClone> TDBOrder62::CloneCursor(int index) const
{
    return std::make_unique<TCursorClone>(GetDataSet(index));
}

TCursorClone &TDBOrder62::GetCloneDataSet(int index)
{
    TDataSet &source = GetDataSet(index); // throws for an index of no dataset
    std::unique_ptr<TCursorClone> &clone = m_clones[size_t(index)];
    // Later calls find the slot filled and return the same clone, so a position or filter one
    // caller leaves on it is met by the next.
    if (!clone) {
        clone = std::make_unique<TCursorClone>(source);
        if (index == dsShareholders)
            clone->AddIndex(ShareholderCloneIndexName(),
                            u"sh_dtl_code;account_code;shareholder_category"_s);
    }
    return *clone;
}

// The list follows TDataSetIndex order. The pointers stay owned by the model and must not outlive
// it.
QList<TDataSet *> TDBOrder62::DataSets() const
{
    QList<TDataSet *> sets;
    for (const auto &set : m_sets)
        sets.append(set.get());
    return sets;
}

} // namespace tarn

/*
 * Splits an owner register into small XML documents while the SAX parse runs, and stores them one
 * by one. DoElement moves between four states and, at the tags that bound a piece, hands the text
 * gathered so far to a callback, to ReadRegisterList or to one of the two owner readers. An owner
 * starts as a pending row, is filled by its block and is written by FlushRows under the id of the
 * list read before it. LoadShareholdersRegister joins such a reading with the removal of the old
 * list and the comparison of sums.
 */
#include "register_reader.h"

#include <ownerlists/lookups/corp_action_lookups.h>

#include <foundation/dm/counters.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/transaction.h>
#include <platform/core/exceptions.h>

#include <QDir>
#include <QFileInfo>

#include <optional>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

static constexpr char16_t kRoot[] = u"REGISTER_OF_SHAREHOLDERS";

static bool sameName(const QString &name, QStringView expected)
{
    // Names of another length never match: most are told apart without comparing.
    return name.size() == expected.size() && name.compare(expected, Qt::CaseInsensitive) == 0;
}

TReestrOfShareholderReader::TReestrOfShareholderReader(TAmountCalculator *calculator)
    : m_calculator(calculator)
{}

void TReestrOfShareholderReader::Parse(const QString &fileName)
{
    GetCounterList(DU()->Connection()).ResetCache();
    m_state = 0;
    m_registerId = 0;
    m_currency.Clear();
    TRegisterReading reading(m_calculator);
    // reading lives in this stack frame, so both ways out must reset m_reading. The currency is
    // copied out on failure too, before the reading is destroyed.
    m_reading = &reading;
    try {
        TSAXCommonReader::Parse(fileName);
    } catch (...) {
        m_currency = reading.Currency;
        m_reading = nullptr;
        throw;
    }
    m_currency = reading.Currency;
    m_reading = nullptr;
}

void TReestrOfShareholderReader::loadRecord(const QString &text)
{
    // A record that is not well formed is refused by the parser (EXMLParse) and stops the
    // reading.
    m_xmlDoc.LoadFromString(text);
}

int TReestrOfShareholderReader::ReadRegisterList(const QString &text)
{
    const int id = m_reading->NextId(u"ol_register_id"_s);
    loadRecord(text);
    const TXMLNode root = m_xmlDoc.GetDocumentElement();
    const TXMLNode category = FirstChildNamed(root, u"register_list_category"_s);
    const TBodyRow row{u"ol_register_list"_s, u"ol_register_id"_s, id};
    const QString column = u"register_list_category"_s;
    QString categoryText;
    if (category)
        categoryText = m_reading->FitText(category.Text(), row, column, 3, [&] {
            return TXMLDocHelper::GetNodePathText(root, column);
        });
    // Written at once through Exec, not kept pending, so the list's row is in the table before the
    // owners that carry its id.
    m_reading->Exec(u"insert into ol_register_list (doc_id, ol_register_id, "
                    "register_list_category) values (:doc, :id, :category)"_s,
                    {{u"doc"_s, DocId}, {u"id"_s, id}, {u"category"_s, categoryText}});
    return id;
}

int TReestrOfShareholderReader::insertShareholder(const QString &category)
{
    const int id = m_reading->NextId(u"ol_shareholder_id"_s);
    // Only queued: nothing reaches the table before FlushRows, so the columns a block stores for
    // this id can join the same INSERT. m_registerId must already be set, which DoElement ensures
    // by reading the list before its first owner.
    m_reading->BeginRow({u"ol_shareholders"_s, u"ol_shareholder_id"_s, id},
                         {{u"ol_register_id"_s, m_registerId}, {u"shareholder_category"_s, category}});
    return id;
}

void TReestrOfShareholderReader::ReadRemovedShareholder(const QString &text)
{
    // Loading comes first, so a malformed record throws before an id is taken or a row is begun.
    loadRecord(text);
    const int id = insertShareholder(u"DEL"_s);
    TBlockReading ctx{*m_reading, m_xmlDoc};
    m_shareholderIdBlock.SaveNode(ctx, m_xmlDoc.GetDocumentElement(), id);
    m_reading->FlushRows();
}

void TReestrOfShareholderReader::ReadAddedShareholder(const QString &text)
{
    loadRecord(text);
    const int id = insertShareholder(u"ADD"_s);
    TBlockReading ctx{*m_reading, m_xmlDoc};
    m_shareholderBlock.SaveNode(ctx, m_xmlDoc.GetDocumentElement(), id);
    m_reading->FlushRows();
}

// State 0 is before the first register_list, 1 inside a list before its first owner or between
// lists, 2 after a leading shareholder_id, 3 once a shareholder has started. For a list with one
// removed and one added owner the state runs 0, 1, 2, 3 and goes back to 1 at the list's end tag.
void TReestrOfShareholderReader::DoElement(const QString &name, bool isEnd)
{
    QString &text = XMLText();
    switch (m_state) {
    case 0:
        if (!isEnd && sameName(name, u"register_list")) {
            if (OnHeader)
                OnHeader(text + u"</"_s + QString::fromUtf16(kRoot) + u'>');
            text.truncate(0);
            m_state = 1;
        } else if (isEnd && sameName(name, kRoot) && OnHeader) {
            // A register without register lists: its header is all there is.
            OnHeader(text);
        }
        return;
    case 1:
        if (!isEnd && (sameName(name, u"shareholder_id") || sameName(name, u"shareholder"))) {
            // The list is still open when its first owner starts, so its end tag is added by hand
            // to make the text a whole document.
            m_registerId = ReadRegisterList(text + u"</register_list>"_s);
            text.truncate(0);
            m_state = sameName(name, u"shareholder_id") ? 2 : 3;
        } else if (isEnd && sameName(name, u"register_list")) {
            text.truncate(0);
        } else if (isEnd && sameName(name, kRoot) && OnTrailer) {
            // The text gathered since the last list already ends with the root's end tag; only the
            // start tag has to be supplied.
            OnTrailer(u'<' + QString::fromUtf16(kRoot) + u'>' + text);
        }
        return;
    case 2:
        if (!isEnd && sameName(name, u"shareholder")) {
            m_state = 3;
        } else if (isEnd && sameName(name, u"shareholder_id")) {
            ReadRemovedShareholder(text);
            text.truncate(0);
        } else if (isEnd && sameName(name, u"register_list")) {
            m_state = 1;
            text.truncate(0);
        }
        return;
    case 3:
        if (isEnd && sameName(name, u"shareholder")) {
            ReadAddedShareholder(text);
            text.truncate(0);
        } else if (isEnd && sameName(name, u"register_list")) {
            m_state = 1;
            text.truncate(0);
        }
        return;
    default:
        return;
    }
}

// The file named name in folder, its name's case ignored; empty when there is none.
static QString findFileIgnoringCase(const QString &folder, const QString &name)
{
    const QDir dir(folder);
    // Where several names differ only by case, the first one listed is taken.
    for (const QString &entry : dir.entryList(QDir::Files)) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return dir.filePath(entry);
    }
    return {};
}

// The caller's transaction keeps the work under a savepoint of its own; otherwise one of ours.
class TNestedWork final
{
public:
    TNestedWork()
    {
        // Exactly one of the two optionals is filled here; Commit relies on that when it uses
        // m_transaction without testing it.
        if (GetTarnTransaction().Depth() > 0)
            m_savepoint.emplace();
        else
            m_transaction.emplace();
    }
    void Commit()
    {
        if (m_savepoint)
            m_savepoint->Release();
        else
            m_transaction->Commit();
    }

private:
    std::optional<TSavepointScope> m_savepoint;
    std::optional<TTransactionScope> m_transaction;
};

void TReestrOfShareholderReader::LoadShareholdersRegister(const QString &folder,
                                                          const QString &corpActionRef)
{
    const QString file = findFileIgnoringCase(folder, u"shareholders.xml"_s);
    if (file.isEmpty())
        return;
    const QVariant docId =
        GetSQLValueFmt(u"select doc_id from ol_corp_actions where reference = :reference"_s,
                       {{u"reference"_s, corpActionRef}});
    const int corpActionId = GetCorpActionIDByReference(corpActionRef);
    if (docId.isNull() || docId.toInt() == -1 || corpActionId == -1)
        throw Exception(u"Корпоративное действие, имеющее референс КД(ЖВТ) [%1] не найдено."_s.arg(
            corpActionRef));
    TAmountCalculator calculator;
    TReestrOfShareholderReader reader(&calculator);
    reader.DocId = docId.toInt();
    // The counter list opens a connection of its own and brings its counters up to the tables
    // when it is made: on the file database that must happen before this transaction writes.
    GetCounterList(DU()->Connection());
    TNestedWork work;
    // The order matters: the old list must go before new rows arrive under the same DocId, and
    // Apply needs complete sums, which exist only after Parse returns.
    DeleteRegisterList(reader.DocId);
    reader.Parse(file);
    calculator.Apply(corpActionId);
    SetCorpActionCalcRegList(corpActionId, false);
    work.Commit();
}

} // namespace tarn

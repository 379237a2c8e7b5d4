/*
 * Converts depository orders between database rows and XML by walking the field lists of
 * rzq_forms.cpp recursively, one walk for each direction. Writing starts with the header, then
 * takes values from the open body query and opens a further query for each detail record. Reading
 * works by updates on rows that already exist: the body row must be there beforehand, and a detail
 * row is inserted just before its fields are read. The key of a finished detail row then goes into
 * the owner's column or into a link table. Copying a document runs both walks in turn through a
 * temporary file. The classes at the end supply the root name, kind number, body table and form.
 */
#include "rzq_unloaders.h"

#include "rzq_forms.h"

#include <documents/store/tranzit_doc_rows.h>
#include <foundation/core/program_temp_dir.h>
#include <foundation/data/field.h>
#include <foundation/data/qvt_query.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/transaction.h>
#include <foundation/log/tarn_log.h>
#include <foundation/text/number_text.h>
#include <foundation/text/rus_dates.h>
#include <platform/core/exceptions.h>

#include <QDir>
#include <QTemporaryFile>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

namespace {

// The first child element of that name; null below a null parent. Only the element's own
// children count: a nested record of the same name (a contragent's account_dtls below the
// transaction) never stands in for an absent one.
TXMLNode rzqChild(TXMLNode parent, const QString &name)
{
    // readFields relies on this for a missing PathGroup or DateChild: it passes the null node on,
    // and each lookup below it finds nothing.
    if (parent.IsNull())
        return {};
    for (TXMLNode node = parent.FirstChildElement(); !node.IsNull();
         node = node.NextSiblingElement()) {
        // The comparison is exact, so an element "ID" is not found as "id".
        if (node.NodeName() == name)
            return node;
    }
    return {};
}

// Writes one column with one statement. Table and column names cannot be bound in SQL and are
// joined into the text, so they must come from the program's own field lists; the value is bound.
// If no row has this key, the statement changes nothing and the value is lost without an error.
void rzqUpdate(const TBodyRow &row, const QString &column, const QVariant &value)
{
    ExecSQLFmt(u"update "_s + row.Table + u" set "_s + column + u" = :value where "_s +
                   row.KeyColumn + u" = :key"_s,
               {{u"value"_s, value}, {u"key"_s, row.Key}});
}

// The reader's cut first; a text still wider than its column is cut to the column, and the
// log says so, rather than the column refusing it and the value being lost.
void rzqReadText(const QString &text, const TBodyRow &row, const TRZQField &field)
{
    // With cuts of 35 and 5, as for section_type_code, a text of 40 characters becomes 35, the log
    // reports 35 against 5, and 5 are stored.
    QString cut = field.ReadLength > 0 ? text.left(field.ReadLength) : text;
    if (field.ColumnLength > 0 && cut.size() > field.ColumnLength) {
        WriteLog(u"Значение элемента %1 (%2 симв.) обрезано до ширины поля %3.%4 (%5 симв.)"_s.arg(
            field.Element, QString::number(cut.size()), row.Table, field.Column,
            QString::number(field.ColumnLength)));
        cut.truncate(field.ColumnLength);
    }
    WriteColumnText(cut, row, field.Column, 0);
}

// "yyyy-mm-dd", or with allowDateTime also the trade dates' "yyyy-mm-ddThh:mm:ss.0Z" (22
// characters, "T" 11th, "Z" 22nd) read as the wall-clock time written.
void rzqReadDate(const QString &text, const TBodyRow &row, const QString &column,
                 bool allowDateTime)
{
    QDateTime value;
    // "2024-05-31T10:20:30.0Z" has 22 characters; the first 19 are parsed and ".0Z" is dropped, so
    // the "Z" causes no shift of the hour. A text of another shape is tried as a plain date.
    if (allowDateTime && text.size() == 22 && text.at(10) == u'T' && text.at(21) == u'Z')
        value = WallClockFromString(text.left(19), u"yyyy-MM-ddTHH:mm:ss"_s);
    else
        value = WallClockDateTime(QDate::fromString(text, u"yyyy-MM-dd"_s), QTime(0, 0));
    // An unreadable date stops the whole read instead of leaving the column silently unfilled.
    if (!value.isValid())
        throw EConvertError(u"'%1' is not a valid date"_s.arg(text));
    rzqUpdate(row, column, value);
}

// Null becomes an empty text and not "0", so a missing number stays distinct from zero.
QString rzqNumberText(const TField &field)
{
    return field.IsNull() ? QString() : NormalizeNumberText(FloatToDotStr(field.AsFloat()), u'.');
}

} // namespace

TRZQUnloader::TRZQUnloader(QString root, int orderDescId, QString tableName)
    : TCustomReestrDocUnloader(std::move(root), u"1.2"_s, std::move(tableName), orderDescId, false)
{}

void TRZQUnloader::WriteForm(TReestrDocCall &call, const std::vector<TRZQField> &form) const
{
    WriteHeader(call);
    // The caller must have opened the body query before this point.
    Q_ASSERT(call.BodyQuery);
    // Without a body row the document keeps just its header.
    if (IsEmptyDS(*call.BodyQuery))
        return;
    writeFields(call, call.XMLDoc.GetDocumentElement(), form, *call.BodyQuery, call.Row.Key);
}

// Reads no header. call.Row must name a body row that exists, since its columns are filled by
// updates.
void TRZQUnloader::ReadForm(TReestrDocCall &call, const std::vector<TRZQField> &form) const
{
    readFields(call, call.XMLDoc.GetDocumentElement(), form, call.Row);
}

// row supplies the values of this level, and rowKey is that row's own key. The key is needed for
// Repeated fields alone, whose link rows are found by owner; groups pass both on unchanged.
void TRZQUnloader::writeFields(TReestrDocCall &call, TXMLNode parent,
                               const std::vector<TRZQField> &fields, const TDataSet &row,
                               int rowKey)
{
    for (const TRZQField &field : fields) {
        switch (field.Kind) {
        case TRZQValue::Text:
            AppendTextElement(call, parent, field.Element, row.FieldByName(field.Column).AsString());
            break;
        case TRZQValue::TrimmedText:
            AppendTextElement(call, parent, field.Element,
                              row.FieldByName(field.Column).AsString().trimmed());
            break;
        case TRZQValue::Number:
            AppendTextElement(call, parent, field.Element,
                              rzqNumberText(row.FieldByName(field.Column)));
            break;
        case TRZQValue::Date:
        case TRZQValue::StatementDate:
        case TRZQValue::DateChild: {
            const TField &value = row.FieldByName(field.Column);
            // A null date writes no element at all.
            if (!value.IsNull())
                WriteDateElement(call, parent, field.Element, field.Kind == TRZQValue::DateChild,
                                 value.AsDateTime());
            break;
        }
        case TRZQValue::DateTime: {
            const TField &value = row.FieldByName(field.Column);
            // The quoted parts of the format are literal text, so the stored clock time goes out
            // unchanged with ".0Z" behind it. The result has the 22 characters that rzqReadDate
            // recognises.
            if (!value.IsNull() && value.AsDateTime().isValid())
                AppendTextElement(call, parent, field.Element,
                                  value.AsDateTime().toString(u"yyyy-MM-dd'T'HH:mm:ss'.0Z'"_s));
            break;
        }
        case TRZQValue::Group:
        case TRZQValue::PathGroup:
            // The element is appended before its children are looked at, so it is added even if
            // none of them has a value.
            writeFields(call, call.XMLDoc.AppendElement(parent, field.Element), field.Children, row,
                        rowKey);
            break;
        case TRZQValue::Record:
            writeRecord(call, parent, field.Element, *field.Record,
                        row.FieldByName(field.Column).Value());
            break;
        case TRZQValue::Repeated:
            writeRepeated(call, parent, field, rowKey);
            break;
        case TRZQValue::AddInfo:
            WriteAddInfo(call, parent);
            break;
        }
    }
}

void TRZQUnloader::writeRecord(TReestrDocCall &call, TXMLNode parent, const QString &element,
                               const TRZQRecord &record, const QVariant &key)
{
    bool isKey = false;
    // A null key fails the conversion and leaves isKey false.
    const int pk = key.toInt(&isKey);
    if (!isKey || pk <= 0)
        return; // null, 0 and -1 refer to no record
    // Each call has a slot of its own, because the caller's query is still being scanned while the
    // nested record is written.
    TQuerySlot slot;
    TQVTQuery &rows =
        slot.Open(u"select * from "_s + record.Table + u" where pk = :pk"_s, {{u"pk"_s, pk}});
    PreScan(&rows);
    // A key whose row no longer exists yields no element.
    while (Scan(rows))
        writeFields(call, call.XMLDoc.AppendElement(parent, element), record.Fields, rows, pk);
}

void TRZQUnloader::writeRepeated(TReestrDocCall &call, TXMLNode parent, const TRZQField &field,
                                 int ownerKey)
{
    const TRZQRecord &record = *field.Record;
    TQuerySlot slot;
    // The order by pk gives the siblings a fixed sequence; without it the database may return them
    // in any order.
    TQVTQuery &rows = slot.Open(u"select r.* from "_s + record.Table + u" r inner join "_s +
                                    field.LinkTable + u" l on l."_s + field.LinkItem +
                                    u" = r.pk where l."_s + field.LinkOwner +
                                    u" = :owner order by r.pk"_s,
                                {{u"owner"_s, ownerKey}});
    PreScan(&rows);
    while (Scan(rows)) {
        // The key passed down is the record's own pk and not ownerKey, so that a Repeated field
        // inside it, such as a party's id, finds its own links.
        writeFields(call, call.XMLDoc.AppendElement(parent, field.Element), record.Fields, rows,
                    rows.GetInt(u"pk"_s));
    }
}

void TRZQUnloader::readFields(TReestrDocCall &call, TXMLNode parent,
                              const std::vector<TRZQField> &fields, const TBodyRow &row)
{
    // Tells whether the field directly before had its element; it starts anew for each level of
    // the walk.
    bool previousFound = false;
    for (const TRZQField &field : fields) {
        const TXMLNode node = rzqChild(parent, field.Element);
        switch (field.Kind) {
        case TRZQValue::Text:
        case TRZQValue::TrimmedText:
            if (!node.IsNull())
                rzqReadText(node.Text(), row, field);
            break;
        case TRZQValue::Number:
            if (!node.IsNull())
                ReadNodeNumber(call.XMLDoc, parent, field.Element, row, field.Column);
            break;
        case TRZQValue::Date:
        case TRZQValue::DateTime:
        case TRZQValue::StatementDate:
            // A StatementDate refuses the date-time form, which the other date kinds accept.
            if (!node.IsNull())
                rzqReadDate(node.Text(), row, field.Column, field.Kind != TRZQValue::StatementDate);
            break;
        case TRZQValue::DateChild:
            if (const TXMLNode date = rzqChild(node, u"date"_s); !date.IsNull())
                rzqReadDate(date.Text(), row, field.Column, true);
            break;
        case TRZQValue::Group:
        case TRZQValue::PathGroup:
            // A missing Group leaves its columns untouched. A missing PathGroup is still walked
            // with a null node, so that its records can store -1.
            if (!node.IsNull() || field.Kind == TRZQValue::PathGroup)
                readFields(call, node, field.Children, row);
            break;
        case TRZQValue::Record:
            // This leaves the switch only, so the column is not even set to -1, and previousFound
            // is still updated below.
            if (field.OnlyWithoutPrevious && previousFound)
                break;
            // readRecord finishes the detail row first, and only then does the owner's column
            // refer to it.
            if (!node.IsNull())
                rzqUpdate(row, field.Column, readRecord(call, node, *field.Record));
            else if (field.MinusOneWhenAbsent)
                rzqUpdate(row, field.Column, -1);
            break;
        case TRZQValue::Repeated:
            // Starts at the first element of the name and ends at the first sibling with another
            // name, so the records must stand together: of id, id, name, id the first two are
            // read.
            for (TXMLNode item = node;
                 !item.IsNull() &&
                 item.NodeName().compare(field.Element, Qt::CaseInsensitive) == 0;
                 item = item.NextSiblingElement()) {
                const int key = readRecord(call, item, *field.Record);
                // The link comes after the record because it needs the key that the database gave
                // it.
                ExecSQLFmt(u"insert into "_s + field.LinkTable + u" ("_s + field.LinkOwner +
                               u", "_s + field.LinkItem + u") values (:owner, :item)"_s,
                           {{u"owner"_s, row.Key}, {u"item"_s, key}});
            }
            break;
        case TRZQValue::AddInfo:
            ReadAddInfo(call, parent);
            break;
        }
        previousFound = !node.IsNull();
    }
}

int TRZQUnloader::readRecord(TReestrDocCall &call, TXMLNode element, const TRZQRecord &record)
{
    // Checked before the insert, so a refused element leaves no detail row of its own behind.
    if (!record.RequiredElement.isEmpty() && rzqChild(element, record.RequiredElement).IsNull())
        throw Exception(u"Не указан обязательный атрибут id_t/id."_s);
    // The database numbers the row and answers its own key: another connection inserting at
    // the same moment never hands this one its row.
    int key = 0;
    {
        // The inner block ends this query before readFields runs further statements.
        TQuerySlot slot;
        // Null is just a placeholder that lets the insert name a column; the field list fills that
        // column afterwards if the element is present.
        TQVTQuery &inserted = slot.Open(u"insert into "_s + record.Table + u" ("_s +
                                        record.InsertColumn + u") values (null) returning pk"_s);
        if (IsEmptyDS(inserted))
            throw EDatabaseError(u"Не удалось добавить запись в %1"_s.arg(record.Table));
        key = inserted.GetInt(u"pk"_s);
    }
    // The new row becomes the target of the walk, so nested records recurse through here and refer
    // back by their own keys.
    readFields(call, element, record.Fields, TBodyRow{record.Table, u"pk"_s, key});
    return key;
}

void TRZQUnloader::InitNewDocument(int sourceTranzitDocId, int targetTranzitDocId) const
{
    // Commit is the last statement, so an exception in any step leaves the function before it.
    TTransactionScope transaction;
    // The body's columns outside the document's XML; the read below fills the rest.
    ExecSQLFmt(u"insert into "_s + TableName() +
                   u" (tranzit_doc_id, dc, proprietary_security_code) select :target, dc, "
                   "proprietary_security_code from "_s +
                   TableName() + u" where tranzit_doc_id = :source"_s,
               {{u"source"_s, sourceTranzitDocId}, {u"target"_s, targetTranzitDocId}});
    ExecSQLFmt(u"update tranzit_docs set depositary_code = (select s.depositary_code from "
               "tranzit_docs s where s.tranzit_doc_id = :source) where tranzit_doc_id = :target"_s,
               {{u"source"_s, sourceTranzitDocId}, {u"target"_s, targetTranzitDocId}});
    const int sourceDocId = GetTranzitDocDocId(sourceTranzitDocId);
    const int targetDocId = GetTranzitDocDocId(targetTranzitDocId);

    const QString folder = ProgramTempDir();
    if (!QDir().mkpath(folder))
        throw EFileError(u"Не удалось создать папку %1"_s.arg(folder));
    // Qt replaces the XXXXXX with a unique part and deletes the file when copy goes out of scope,
    // on an exception too.
    QTemporaryFile copy(folder + u"/rzq_copy_XXXXXX.xml"_s);
    if (!copy.open())
        throw EFileError(
            u"Не удалось создать временный файл в %1: %2"_s.arg(folder, copy.errorString()));
    // Closing keeps the file and its name, and UnloadDoc then writes to it by that name.
    copy.close();
    UnloadDoc(sourceDocId, copy.fileName());

    // The target is the body row inserted above; without that insert the updates of the read would
    // find no row.
    TReestrDocCall call(targetDocId, targetTranzitDocId,
                        TBodyRow{TableName(), u"tranzit_doc_id"_s, targetTranzitDocId});
    call.XMLDoc.SetValidateOnParse(false);
    call.XMLDoc.LoadFromFile(copy.fileName(), false);
    // Virtual, so the derived class reads with the same form that its WriteBody used for the
    // temporary file.
    LoadBody(call);
    transaction.Commit();
}

TRZQOrderAdmUnloader::TRZQOrderAdmUnloader(QString root, int orderDescId)
    : TRZQUnloader(std::move(root), orderDescId, u"depo_order_adm"_s)
{}

void TRZQOrderAdmUnloader::WriteBody(TReestrDocCall &call) const
{
    WriteForm(call, RZQAdmForm());
}

void TRZQOrderAdmUnloader::LoadBody(TReestrDocCall &call) const
{
    ReadForm(call, RZQAdmForm());
}

TRZQOrderInvUnloader::TRZQOrderInvUnloader(QString root, int orderDescId)
    : TRZQUnloader(std::move(root), orderDescId, u"depo_order_inv"_s)
{}

void TRZQOrderInvUnloader::WriteBody(TReestrDocCall &call) const
{
    WriteForm(call, RZQInvForm());
}

void TRZQOrderInvUnloader::LoadBody(TReestrDocCall &call) const
{
    ReadForm(call, RZQInvForm());
}

TRZQ01Unloader::TRZQ01Unloader()
    : TRZQOrderAdmUnloader(u"MODIFICATION_CLIENT_OR_ACCOUNT_DTLS_DEPO"_s, 301)
{}

TRZQ02Unloader::TRZQ02Unloader()
    : TRZQOrderAdmUnloader(u"REQUEST_FOR_STATEMENT_DEPO"_s, 302)
{}

TRZQ03Unloader::TRZQ03Unloader()
    : TRZQOrderInvUnloader(u"INSTRUCTION_TO_DELIVER_DEPO"_s, 303)
{}

TRZQ04Unloader::TRZQ04Unloader()
    : TRZQOrderInvUnloader(u"INSTRUCTION_TO_RECEIVE_DEPO"_s, 304)
{}

void RegisterRZQUnloaders(TUnloaderCollection &registry)
{
    registry.Register(std::make_unique<TRZQ01Unloader>());
    registry.Register(std::make_unique<TRZQ02Unloader>());
    registry.Register(std::make_unique<TRZQ03Unloader>());
    registry.Register(std::make_unique<TRZQ04Unloader>());
}

} // namespace tarn

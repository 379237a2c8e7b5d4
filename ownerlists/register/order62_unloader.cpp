/*
 * Turns one owner list into a register file and back. On export, writeBody collects text from the
 * ol_order62 row and from the model's detail datasets, and UnloadDoc strips the empty elements and
 * renames the finished file over the target. On import, PrepareLoad inserts the body row that the
 * later updates need, and LoadBody runs the SAX reader, which hands the header and trailer parts
 * back here as text. The rests come last, since they need the stored rows and the message
 * function. What one run needs travels in the call object.
 */
#include "order62_unloader.h"

#include "register_blocks.h"
#include "register_reader.h"
#include "register_text.h"

#include <ownerlists/model/order62_model.h>

#include <documents/store/doc_rows.h>
#include <foundation/data/qvt_query.h>
#include <foundation/dm/data_module.h>
#include <foundation/system/file_utils.h>
#include <foundation/data/client_dataset.h>
#include <platform/core/exceptions.h>
#include <xml/xml_file_utils.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

namespace {

// A file beside target that is removed when the scope ends, whatever happened.
class TSideFile final
{
public:
    // The X's become characters that make the name unique. Keeping the file in the target's
    // directory lets the later rename stay within one file system.
    explicit TSideFile(const QString &target)
    {
        QTemporaryFile file(target + u"~XXXXXX"_s);
        // The QTemporaryFile object dies with this constructor and would take the file along; from
        // here on the destructor of TSideFile owns the removal.
        file.setAutoRemove(false);
        if (!file.open())
            throw EFileError(u"Не удалось создать файл рядом с %1: %2"_s.arg(target,
                                                                              file.errorString()));
        m_name = file.fileName();
    }
    // After a successful rename nothing bears this name any more and the removal has no effect;
    // after an error it clears the leftover.
    ~TSideFile() { QFile::remove(m_name); }
    Q_DISABLE_COPY_MOVE(TSideFile)

    const QString &Name() const { return m_name; }

private:
    QString m_name;
};

// The register's part of the call: the file it reads.
struct TRegisterCall final : TReestrDocCall
{
    using TReestrDocCall::TReestrDocCall;
    // Set by PrepareLoad and read by LoadBody. Both cast the base call down with static_cast, so
    // LoadDoc must create this type.
    QString FileName;
};

} // namespace

TORDER62v1Unloader::TORDER62v1Unloader()
    : TCustomReestrDocUnloader(u"REGISTER_OF_SHAREHOLDERS"_s, u"1.0"_s, u"ol_order62"_s, 146,
                               false, true)
{}

void TORDER62v1Unloader::UnloadDoc(int docId, const QString &fileName) const
{
    TReestrDocCall call(docId, 0, {TableName(), u"doc_id"_s, docId});
    TReestrOfShareholderWriter writer;
    {
        // The query is open only while the body is written and is closed before the text is
        // processed and saved.
        TQuerySlot body;
        const TFieldLookup fields; // declared after the query: gone before it closes
        call.BodyQuery = &body.Open(u"select * from ol_order62 where doc_id = :key"_s,
                                    {{u"key"_s, docId}});
        writeBody(call, writer);
        // The call outlives the query, so the pointer is cleared before it would dangle.
        call.BodyQuery = nullptr;
    }
    QByteArray text = writer.TakeText();
    // The blocks build their elements without first checking for data, so the empty ones are taken
    // out here in one pass over the whole text.
    RemoveEmptyElementsInText(text);
    // Written once beside the target and put over it by a rename, so that a reader never sees
    // half a file. Not synced: the file is an export made again at will, as the other kinds'
    // files are, and a sync of megabytes waits on every other writer of the disk.
    const TSideFile written(fileName);
    QFile file(written.Name());
    // A short write counts as a failure, and the flush brings out errors of the buffered data,
    // such as a full disk, while the target is still untouched.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(text) != text.size() || !file.flush())
        throw EFileError(u"Не удалось записать файл %1: %2"_s.arg(fileName, file.errorString()));
    // Some platforms refuse to rename a file that is still open.
    file.close();
    if (!RenameFileReplacing(written.Name(), fileName))
        throw EFileError(u"Не удалось записать файл %1"_s.arg(fileName));
}

void TORDER62v1Unloader::writeBody(TReestrDocCall &call, TReestrOfShareholderWriter &writer) const
{
    const QString docNum = GetDocNum(call.DocId); // throws for an unknown document
    const TDataSet &body = *call.BodyQuery;
    TIdBlock id;
    TAccountDtls account;
    TPartyDtlsBlock party;
    // The root is opened by hand and closed by the last write of this method, because the content
    // between goes out in pieces.
    writer.Write(QString::fromUtf16(TXMLDocHelper::kXmlDeclaration) + u'<' + Root() + u'>');
    // The account holder gets an empty TBlockWriting: for its person type the codes and documents
    // come from queries by document id, so the model need not be open yet.
    writer.Write(
        XMLTag(u"version"_s, Version()) +
        XMLTag(u"header"_s,
               XMLTag(u"doc_num"_s, CleanValue(docNum)) +
                   XMLDateTag(u"doc_date"_s, true, GetDocDate(call.DocId)) +
                   XMLTag(u"link"_s,
                          XMLTag(u"out_doc_num"_s, FieldXMLText(body, u"out_doc_num"_s)) +
                              XMLTag(u"in_doc_num"_s, FieldXMLText(body, u"in_doc_num"_s)) +
                              XMLDateTag(u"out_doc_date"_s, true,
                                         FieldDate(body, u"out_doc_date"_s)) +
                              XMLDateTag(u"in_reg_date"_s, true,
                                         FieldDate(body, u"in_reg_date"_s)))) +
        XMLTag(u"issuer"_s, XMLTag(u"id"_s, id.GetXML(body, register_columns::kIssuer)) +
                                XMLTag(u"name"_s, FieldXMLText(body, u"issuer_name"_s))) +
        XMLTag(u"account_dtls"_s, account.GetXML(body, register_columns::kHeaderAccount)) +
        XMLTag(u"account_holder"_s, party.GetXML({}, body, register_columns::kAccountHolder,
                                                 call.DocId, kPersonAccountHolder)) +
        XMLTag(u"corporate_action_code"_s, FieldXMLText(body, u"corporate_action_code"_s)) +
        XMLTag(u"corporate_action_reference"_s,
               FieldXMLText(body, u"corporate_action_reference"_s)) +
        XMLTag(u"corporate_action_reference_QVT"_s,
               FieldXMLText(body, u"corporate_action_reference_qvt"_s)) +
        XMLDateTag(u"record_date"_s, false, FieldDate(body, u"record_date"_s)) +
        XMLTag(u"message_function"_s, FieldXMLText(body, u"message_function"_s)) +
        XMLTag(u"information_indicator"_s, FieldXMLText(body, u"information_indicator"_s)));

    {
        TDBOrder62 model(call.DocId);
        const TBlockWriting ctx{&model};
        const TShareholderIDBlock removed;
        const TShareholderBlock added;
        TDataSet &lists = model.GetDataSet(TDBOrder62::dsRegisterLists);
        TDataSet &owners = model.GetDataSet(TDBOrder62::dsShareholders);
        // Owners are details of the current register list, so each step here changes the rows that
        // the loop below sees.
        for (lists.First(); !lists.Eof(); lists.Next()) {
            writer.Write(u"<register_list>"_s +
                         XMLTag(u"register_list_category"_s,
                                FieldXMLText(lists, u"register_list_category"_s)));
            // Removed owners first, then added ones; the categories are read with the details
            // standing still, and each owner is visited once with its details.
            QList<TBookmark> removedRows;
            QList<TBookmark> addedRows;
            owners.DisableControls();
            for (owners.First(); !owners.Eof(); owners.Next()) {
                const QString category = FieldText(owners, u"shareholder_category"_s);
                // An owner with any other category is written in neither group.
                if (category == u"DEL")
                    removedRows.append(owners.GetBookmark());
                else if (category == u"ADD")
                    addedRows.append(owners.GetBookmark());
            }
            // Controls must be on again before owners are written, since GetXML reads phones,
            // codes and balances as details of the current owner.
            owners.EnableControls();
            for (const TBookmark row : removedRows) {
                owners.GotoBookmark(row);
                writer.Write(removed.GetXML(ctx, owners));
            }
            for (const TBookmark row : addedRows) {
                owners.GotoBookmark(row);
                writer.Write(added.GetXML(ctx, owners));
            }
            writer.Write(u"</register_list>"_s);
        }
    }

    // add_info as markup when it is a well-formed fragment, else as text.
    const QString addInfo = FieldText(body, u"add_info"_s);
    // For example, "<b>x</b>" goes out as markup, while "a < b" is no fragment and passes through
    // CleanValue.
    writer.Write(XMLTag(u"add_info"_s, TXMLDocHelper::IsWellFormedFragment(addInfo)
                                           ? addInfo
                                           : CleanValue(addInfo)) +
                 u"</"_s + Root() + u'>');
}

void TORDER62v1Unloader::LoadDoc(const QString &fileName, int docId, int tranzitDocId) const
{
    TRegisterCall call(docId, tranzitDocId, {TableName(), u"doc_id"_s, docId});
    PrepareLoad(call, fileName);
    LoadBody(call);
}

void TORDER62v1Unloader::PrepareLoad(TReestrDocCall &call, const QString &fileName) const
{
    // The row has to exist before parsing, because the parts and the currency statement only
    // update it.
    ExecSQLFmt(u"insert into ol_order62 (doc_id) values (:key)"_s, {{u"key"_s, call.Row.Key}});
    call.XMLDoc.SetValidateOnParse(false);
    // Only the header and trailer parts are loaded as documents; the file is read by SAX.
    static_cast<TRegisterCall &>(call).FileName = fileName;
}

void TORDER62v1Unloader::LoadBody(TReestrDocCall &call) const
{
    TReestrOfShareholderReader reader;
    reader.DocId = call.DocId;
    // The handlers must be set before Parse, which calls them. They hold call by reference, so it
    // has to live until Parse returns.
    reader.OnHeader = [&](const QString &text) { ReadHeaderPart(call, text); };
    reader.OnTrailer = [&](const QString &text) { ReadTrailerPart(call, text); };
    reader.Parse(static_cast<TRegisterCall &>(call).FileName);
    // The code is the first one met in the owners' currency requisites, cut to three characters.
    // Without one, currency_code is left alone.
    if (!reader.Currency().CurrencyCode.isEmpty())
        ExecSQLFmt(u"update ol_order62 set currency_code = :code where doc_id = :id"_s,
                   {{u"code"_s, reader.Currency().CurrencyCode.left(3)}, {u"id"_s, call.DocId}});
    // Opened after the parse, so that the model loads the finished rows.
    TDBOrder62 model(call.DocId);
    // Read back from the row that ReadHeaderPart filled, and set before the rests are rebuilt
    // because amendments are counted differently.
    model.SetMessageFunction(
        GetSQLValueFmt(u"select message_function from ol_order62 where doc_id = :id"_s,
                       {{u"id"_s, call.DocId}})
            .toString());
    RebuildOrder62Rests(model);
    // The rebuilt rests are changes inside the model until this call sends them to the database.
    model.ApplyUpdates();
}

void TORDER62v1Unloader::ReadHeaderPart(TReestrDocCall &call, const QString &text) const
{
    call.XMLDoc.SetValidateOnParse(false);
    call.XMLDoc.LoadFromString(text);
    const TXMLNode root = call.XMLDoc.GetDocumentElement();
    if (root.IsNull())
        return;
    TRegisterReading reading;
    TBlockReading ctx{reading, call.XMLDoc};
    const TBodyRow &row = call.Row;
    ReadDocLink(call, call.XMLDoc.SelectNode(root, u"header/link"_s), u"out_doc_num"_s,
                u"in_doc_num"_s, u"out_doc_date"_s, u"in_reg_date"_s);
    const TXMLNode issuer = FirstChildNamed(root, u"issuer"_s);
    TIdBlock().SaveNode(ctx, FirstChildNamed(issuer, u"id"_s), row, register_columns::kIssuer);
    // TIdBlock skips a missing node by itself; this updater works on issuer directly and needs the
    // check.
    if (issuer) {
        TDBUpdater name(reading, call.XMLDoc, row, issuer);
        name.AddField(u"name"_s, u"issuer_name"_s);
        name.Apply();
    }
    TAccountDtls().SaveNode(ctx, FirstChildNamed(root, u"account_dtls"_s), row,
                            register_columns::kHeaderAccount);
    TPartyDtlsBlock().SaveNode(ctx, FirstChildNamed(root, u"account_holder"_s), row,
                               register_columns::kAccountHolder, call.DocId,
                               kPersonAccountHolder);
    // The reading is local to this method, so rows started with BeginRow, such as the holder's
    // registration documents, are sent before it ends.
    reading.FlushRows();
    TDBUpdater own(reading, call.XMLDoc, row, root);
    own.AddField(u"corporate_action_code"_s, u"corporate_action_code"_s);
    own.AddField(u"corporate_action_reference"_s, u"corporate_action_reference"_s);
    own.AddField(u"corporate_action_reference_QVT"_s, u"corporate_action_reference_qvt"_s);
    own.AddField(u"record_date"_s, u"record_date"_s, 0, TNodeFieldKind::Date);
    // LoadBody reads this column back to set the model's message function.
    own.AddField(u"message_function"_s, u"message_function"_s);
    own.AddField(u"information_indicator"_s, u"information_indicator"_s);
    own.Apply();
    // The before_ columns keep this link apart from the four columns already filled from
    // header/link.
    ReadDocLink(call, call.XMLDoc.SelectNode(root, u"doc_link"_s), u"before_out_doc_num"_s,
                u"before_in_doc_num"_s, u"before_out_doc_date"_s, u"before_in_reg_date"_s);
    // A file without register lists carries its add_info in this part.
    ReadAddInfo(call, root);
}

void TORDER62v1Unloader::ReadTrailerPart(TReestrDocCall &call, const QString &text) const
{
    call.XMLDoc.SetValidateOnParse(false);
    call.XMLDoc.LoadFromString(text);
    const TXMLNode root = call.XMLDoc.GetDocumentElement();
    // Of the part after the register lists, only add_info is stored.
    if (root)
        ReadAddInfo(call, root);
}

} // namespace tarn

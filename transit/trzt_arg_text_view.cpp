/*
 * Edits the text of a general agreement, which lives in two rows: the body row with the code, name
 * and file_id, and a files row with the document itself. Open loads both, choosing a code copies
 * the directory's text into the files row, and Save writes that row before the body row that
 * refers to it. SaveCommitted then moves a new text over to its stored id. Two labels report
 * whether the text equals the directory's and whether the counterparty may use it. m_textLoaded
 * tells whether the files row holds a text, and m_newFile whether that row has yet to be stored.
 */
#include "trzt_arg_text_view.h"

#include "ui_trzt_arg_text_view.h"

#include <orders/order_body_table.h>
#include <orders/order_view_list.h>

#include <documents/blob/blob_fields.h>
#include <documents/filestore/file_store.h>
#include <documents/lookups/system_params.h>
#include <documents/lookups/text_helpers.h>
#include <documents/store/doc_rows.h>
#include <documents/store/user_permissions.h>
#include <foundation/data/field.h>
#include <foundation/data/qvt_query.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/transaction.h>
#include <foundation/services/message_service.h>
#include <foundation/settings/param_store.h>
#include <foundation/system/file_utils.h>
#include <foundation/widgets/data/field_binder.h>
#include <foundation/widgets/ui_support/control_look.h>
#include <foundation/zip/zip_memory.h>
#include <platform/core/exceptions.h>
#include <shell/viewers/word_documents.h>
#include <ui/code_edit/code_edit.h>
#include <ui/progress/progress.h>

#include <QEvent>
#include <QFile>
#include <QScopeGuard>
#include <QStyle>
#include <QTemporaryDir>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

static const QString kAgrTextFileType = u"TRZT_WRD"_s;

TfrmTrzt_arg_textView::TfrmTrzt_arg_textView(QWidget *parent)
    : TfrmBaseOrderView(parent)
    , ui(std::make_unique<Ui::TfrmTrzt_arg_textView>())
    , m_files(new TOrderBodyTable(this))
{
    ui->setupUi(RzPanel1());
    m_files->SetTableName(u"files"_s);
    TCodeEditColumns &columns = ui->ceAgrementCode->Columns();
    columns.Clear();
    columns.Add({u"agrement_code"_s, u"Код"_s, -20});
    columns.Add({u"name"_s, u"Наименование"_s, -50});
    columns.Add({u"comment"_s, u"Комментарий"_s, -30});
    ui->ceAgrementCode->SetCaptionDialog(u"Выбор текста соглашения"_s);
    // The memo shows the directory's name for the code, and Save later copies it into
    // agreement_name.
    ui->ceAgrementCode->SetNameMemo(ui->Memo1);
    ds->Bind(ui->edAgrName, u"agreement_name"_s);
    ds->Bind(ui->edAgrNum, u"agreement_num"_s);
    ds->BindControl(ui->edAgrDate, u"agreement_date"_s);
    ds->BindControl(ui->ceAgrementCode, u"agrement_code"_s);
    ui->ceAgrementCode->installEventFilter(this);
    // clicked is used because setChecked does not emit it: Open can set the box from the row
    // without marking the page as modified. The column is written before SendTextClick, whose
    // comparison reads the row and not the box.
    connect(ui->SendText, &QCheckBox::clicked, this, [this](bool checked) {
        if (EnsureEditMode()) {
            tblOrder->FieldByName(u"send_text_with_doc"_s).SetValue(checked ? u"Y"_s : u"N"_s);
            SetModified();
        }
        SendTextClick();
    });
    connect(ui->ceAgrementCode, &TCustomCodeEdit::codeChanged, this,
            &TfrmTrzt_arg_textView::ceAgrementCodeCodeChange);
    connect(ui->btnEditDoc, &QPushButton::clicked, this, &TfrmTrzt_arg_textView::ShowText);
    connect(ui->lvFiles, &QListWidget::itemDoubleClicked, this,
            &TfrmTrzt_arg_textView::ShowText);
    connect(ui->btToDir, &QPushButton::clicked, this, &TfrmTrzt_arg_textView::btToDirClick);
}

TfrmTrzt_arg_textView::~TfrmTrzt_arg_textView()
{
    // The base's destructor closes only the body row.
    if (m_files->Active())
        m_files->Close();
}

bool TfrmTrzt_arg_textView::AppliesToDocType(TDocType docKind)
{
    return docKind == TDocType::dtTranzit;
}

void TfrmTrzt_arg_textView::Open(int docId)
{
    m_tranzitDocId = GetSQLValueFmt(u"select tranzit_doc_id from tranzit_docs "
                                    "where is_current = 'Y' and doc_id = :d"_s,
                                    {{u"d"_s, docId}})
                         .toInt();
    m_orderType = Params() ? Params()->GetStr(u"TranzitType"_s) : QString();
    m_subscrList = m_orderType == u"2LISTRU"_s;
    // Table and key are set before the base opens the row. For "2LISTRU" the row comes from
    // trzt_subscrlist, and the controls for sending, the agreement and the counterparty are
    // hidden.
    tblOrder->SetTableName(m_subscrList ? u"trzt_subscrlist"_s : u"tranzit_doc_agr_sell"_s);
    for (QWidget *widget : {static_cast<QWidget *>(ui->SendText),
                            static_cast<QWidget *>(ui->lbAcceptContr),
                            static_cast<QWidget *>(ui->lbAcceptContrCaption),
                            static_cast<QWidget *>(ui->pnAgreement)})
        widget->setVisible(!m_subscrList);
    tblOrder->SetKeyCondition(u"tranzit_doc_id"_s, m_tranzitDocId);
    TfrmBaseOrderView::Open(docId);
    // A version without a body row starts with a new one, which needs its key filled in and sends
    // the text by default.
    if (tblOrder->State() == TDataSetState::Insert) {
        tblOrder->FieldByName(u"tranzit_doc_id"_s).SetValue(m_tranzitDocId);
        tblOrder->FieldByName(u"send_text_with_doc"_s).SetValue(u"Y"_s);
    }
    SetCaption(u"Ген.соглашение"_s);
    // The order type is bound, never spliced into the lookup.
    ui->ceAgrementCode->SetSQLText(
        u"select t1.agrement_code, t1.name, t1.comment from tranzit_agrement_text t1, "
        "trzt_agr_order_rel r where t1.agrement_code = r.agrement_code and "
        "r.order_type_id = :order_type and t1.status = 'A'"_s,
        {{u"order_type"_s, m_orderType}});
    ui->ceAgrementCode->UpdateName();
    // The code as loaded is the starting point for ceAgrementCodeCodeChange: a code equal to it is
    // not taken for a new choice.
    m_entryCode = FieldText(u"agrement_code"_s);
    openTextFile(tblOrder->IsEmpty() ? 0 : tblOrder->GetInt(u"file_id"_s));
    publishParams();
    // The box must be set before SendTextClick, which takes the locking of the edits from it.
    ui->SendText->setChecked(sendsText());
    SendTextClick();
    // Comes last, so that the defaults written while opening do not count as the user's changes.
    ClearModified();
}

void TfrmTrzt_arg_textView::publishParams()
{
    if (TParamStore *params = Params()) {
        params->SetBool(u"AGREED"_s, FieldText(u"agreed"_s) == u"Y"_s);
        params->SetInt(u"TranzitDocID"_s, m_tranzitDocId);
    }
}

// Reads the row, not the check box. Any value but "Y" means the text is not sent, an empty one
// included.
bool TfrmTrzt_arg_textView::sendsText() const
{
    return FieldText(u"send_text_with_doc"_s) == u"Y"_s;
}

// A version without a text gets a new files row, written with the first text it takes.
void TfrmTrzt_arg_textView::openTextFile(int fileId)
{
    // Stays false until a text is really there. While it is false, Save and IsModified pass over
    // the files row, so an appended row without a body is neither stored nor reported as a change.
    m_textLoaded = false;
    ui->lvFiles->clear();
    if (m_files->ConnectionName().isEmpty())
        m_files->SetConnectionName(tblOrder->ConnectionName());
    m_files->SetReadOnly(ParamIsYes(u"ReadOnly"_s));
    m_newFile = fileId == 0;
    m_savedFileId = 0;
    if (m_newFile) {
        // With the key -1 the set opens without a stored text. The read-only flag set above is
        // lifted, because the new row has to be appended and filled even on a read-only page.
        m_files->SetKeyCondition(u"file_id"_s, -1);
        m_files->SetReadOnly(false);
        m_files->Open();
        m_files->Append();
        m_files->FieldByName(u"file_type"_s).SetValue(kAgrTextFileType);
        m_files->FieldByName(u"compressed"_s).SetValue(u"Y"_s);
        m_files->FieldByName(u"archived"_s).SetValue(u"N"_s);
        return;
    }
    m_files->SetKeyCondition(u"file_id"_s, fileId);
    m_files->Open();
    if (m_files->IsEmpty())
        AbortWithMessage(
            u"Обнаружена некорректность в данных! Отсутсвует запись File_ID = %1."_s.arg(fileId));
    if (m_files->GetStr(u"archived"_s) == u"Y"_s) {
        restoreArchivedBody(fileId);
        // The restore changed the row by SQL behind the open set, so it is reopened to fetch the
        // body.
        m_files->Close();
        m_files->Open();
    }
    m_textLoaded = true;
    if (!m_files->ReadOnly())
        m_files->Edit();
}

// The body comes back from the archive and the archive row goes, in one transaction: a failure
// leaves the row archived as it was.
void TfrmTrzt_arg_textView::restoreArchivedBody(int fileId)
{
    TTransactionScope transaction;
    const QVariantMap key{{u"f"_s, fileId}};
    // Exactly one archive row with a body is required. If the body were null, the update below
    // would empty the text and the delete would then remove its archive row.
    if (GetSQLValueFmt(u"select count(*) from files_arh where file_id = :f and "
                       "file_body is not null"_s,
                       key)
            .toInt() != 1)
        throw Exception(u"Не удалось скопировать блоб"_s);
    ExecSQLFmt(u"update files set file_body = (select a.file_body from files_arh a where "
               "a.file_id = :f), archived = 'N' where file_id = :f"_s,
               key);
    ExecSQLFmt(u"delete from files_arh where file_id = :f"_s, key);
    transaction.Commit();
}

void TfrmTrzt_arg_textView::SetFileCaption(const QString &text)
{
    // One item is kept and renamed from then on, and the list owns it. Its text also becomes the
    // file name in ShowText.
    if (ui->lvFiles->count() == 0)
        ui->lvFiles->addItem(
            new QListWidgetItem(style()->standardIcon(QStyle::SP_FileIcon), QString()));
    ui->lvFiles->item(0)->setText(text);
    m_textLoaded = true;
}

void TfrmTrzt_arg_textView::setResult(QLabel *label, const QString &text, bool bad)
{
    label->setText(text);
    // The normal colour is taken from the view's palette, because the label's own may still hold
    // the red of an earlier result.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText,
                     bad ? QColor(Qt::red) : this->palette().color(QPalette::WindowText));
    label->setPalette(palette);
}

// The document's text unpacked: a text taken from the directory is zipped, a received one may
// not be.
static QByteArray agrTextContent(const TDataSet &files)
{
    const TField &body = files.FieldByName(u"file_body"_s);
    if (files.FieldByName(u"compressed"_s).AsString() == u"Y"_s)
        return UnzipBlobToStream(body);
    return body.AsBytes();
}

void TfrmTrzt_arg_textView::CompareWithDirectory()
{
    // Without a text there is nothing to compare, and the old verdict is cleared so that it does
    // not linger.
    if (!m_textLoaded) {
        setResult(ui->lbAccordDir, QString(), false);
        return;
    }
    const QString code = FieldText(u"agrement_code"_s);
    TQVTADOQuery entry;
    entry.SetConnectionName(tblOrder->ConnectionName());
    entry.SetSQL(u"select name, file_text from tranzit_agrement_text where agrement_code = :c"_s);
    entry.SetParam(u"c"_s, code);
    entry.Open();
    // Stays false when the code has no directory entry or the entry has no text, so both cases are
    // shown as a difference.
    bool same = false;
    if (!entry.IsEmpty() && !entry.FieldByName(u"file_text"_s).IsNull()) {
        try {
            // Both sides are compared unpacked, because two archives of the same content can
            // differ in their bytes. An unpacking error on either side ends in the catch below.
            same = UnzipBlobToStream(entry.FieldByName(u"file_text"_s)) == agrTextContent(*m_files);
        } catch (const EZipError &) {
            same = false; // a damaged text matches nothing
        }
    }
    if (same) {
        setResult(ui->lbAccordDir, u"Соответствует эталону \"%1\""_s.arg(code), false);
        SetFileCaption(entry.GetStr(u"name"_s));
    } else {
        setResult(ui->lbAccordDir, u"Текст в справочнике и документе расходится"_s, true);
        SetFileCaption(u"Не опознанный документ"_s);
    }
    // Runs after the verdict and replaces just the caption. A text that matches but is not sent
    // keeps its "matches" label under the caption that it will not be sent.
    if (!sendsText())
        SetFileCaption(u"Соглашение не будет отправлено"_s);
}

QString TfrmTrzt_arg_textView::standardPageField(const QString &fieldName) const
{
    // An open standard page is asked first, so the check follows what that page shows now and not
    // what was last saved. Otherwise the column is read from the database. A column name cannot be
    // a bound parameter, so fieldName goes into the statement itself and must be a column of
    // tranzit_docs; the callers pass literals.
    if (Views() && Views()->HasView(u"trz_stnd"_s))
        return Views()->ViewByUID(u"trz_stnd"_s).FieldText(fieldName);
    return GetSQLValueFmt(u"select "_s + fieldName +
                              u" from tranzit_docs where tranzit_doc_id = :t"_s,
                          {{u"t"_s, m_tranzitDocId}})
        .toString()
        .trimmed();
}

// The party the general agreement must cover: a guarantor or a represented party other than
// ourselves, else the document's counterparty.
QString TfrmTrzt_arg_textView::counterpartyCode(bool &notChecked) const
{
    // The seller's side is tried first and the first hit wins. With own code A and seller's
    // guarantor G the result is G. With no such guarantor but a representative R, the seller's own
    // code is returned; if that is empty, notChecked is set and the buyer's side is not looked at.
    notChecked = false;
    const QString own = GetOwnCode();
    const auto other = [&own](const QString &code) { return !code.isEmpty() && code != own; };
    for (const QString &side : {u"with"_s, u"dep"_s}) {
        const QString guarantor = FieldText(side + u"_rep_deponent_code"_s);
        if (other(guarantor))
            return guarantor;
        if (other(FieldText(side + u"_represent_code"_s))) {
            const QString party = FieldText(side + u"_deponent_code"_s);
            notChecked = party.isEmpty();
            return party;
        }
    }
    const QString contragent = standardPageField(u"contragent_code"_s);
    return contragent.isEmpty() ? standardPageField(u"recipient_code"_s) : contragent;
}

void TfrmTrzt_arg_textView::CheckContragent()
{
    // The label is hidden for a subscription list, so the queries are spared.
    if (m_subscrList)
        return;
    const QString code = FieldText(u"agrement_code"_s);
    if (code.isEmpty()) {
        setResult(ui->lbAcceptContr, QString(), false);
        return;
    }
    bool notChecked = false;
    const QString party = counterpartyCode(notChecked);
    if (notChecked) {
        setResult(ui->lbAcceptContr, u"Соответствие клиенту не проверяется"_s, true);
        return;
    }
    // One row for the pair of party and agreement is enough. The outcome is shown in the label and
    // does not stop a save.
    const bool member = GetSQLValueFmt(u"select count(*) from trzt_agr_contragents where "
                                       "person_code = :p and agrement_code = :a"_s,
                                       {{u"p"_s, party}, {u"a"_s, code}})
                            .toInt() > 0;
    if (member)
        setResult(ui->lbAcceptContr, u"Соглашение допустимо для контрагента %1"_s.arg(party),
                  false);
    else
        setResult(ui->lbAcceptContr,
                  u"Контрагент %1 отсутствует в списке участников соглашения"_s.arg(party), true);
}

void TfrmTrzt_arg_textView::SendTextClick()
{
    // The code and the name are open in turn: a sent text takes its name from the directory, so
    // the code is editable and the name locked, while an unsent one is named by hand. A read-only
    // page locks both.
    const bool sent = ui->SendText->isChecked();
    const bool readOnly = ParamIsYes(u"ReadOnly"_s);
    ui->ceAgrementCode->SetReadOnly(readOnly || !sent);
    SetControlLook(ui->ceAgrementCode,
                   readOnly || !sent ? TControlLook::ReadOnly : TControlLook::Editable);
    ui->edAgrName->setReadOnly(readOnly || sent);
    SetControlLook(ui->edAgrName,
                   readOnly || sent ? TControlLook::ReadOnly : TControlLook::Editable);
    CompareWithDirectory();
}

void TfrmTrzt_arg_textView::ceAgrementCodeCodeChange()
{
    const QString code = ui->ceAgrementCode->text().trimmed();
    // A code equal to the remembered one is ignored, so putting the old code back after a refusal
    // does not ask the question again.
    if (State() != 1 || code == m_entryCode || !EnsureEditMode())
        return;
    if (!AskYes(u"Вставить / обновить текст соглашения на основе данных из справочника?"_s,
                this)) {
        tblOrder->FieldByName(u"agrement_code"_s).SetValue(m_entryCode);
        ui->ceAgrementCode->UpdateName();
        return;
    }
    tblOrder->FieldByName(u"agrement_code"_s).SetValue(code);
    const QVariant text = GetSQLValueFmt(
        u"select file_text from tranzit_agrement_text where agrement_code = :c"_s,
        {{u"c"_s, code}});
    if (text.isNull())
        throw Exception(u"Не смог скопировать BLOB!"_s);
    // The row must be inserting or editing before it takes values. An empty set gets a row, a
    // browsed one goes into edit mode, and a row already in either state is used as it is.
    if (m_files->IsEmpty())
        m_files->Append();
    else if (m_files->State() == TDataSetState::Browse)
        m_files->Edit();
    // The directory's bytes are copied as they are, still zipped, which is why compressed becomes
    // "Y" whatever the previous text was.
    m_files->FieldByName(u"file_body"_s).SetValue(text.toByteArray());
    m_files->FieldByName(u"compressed"_s).SetValue(u"Y"_s);
    m_files->FieldByName(u"file_type"_s).SetValue(kAgrTextFileType);
    m_files->FieldByName(u"archived"_s).SetValue(u"N"_s);
    m_textLoaded = true;
    // The accepted code becomes the new starting point, so a repeated signal for it changes
    // nothing and a later refusal returns to it.
    m_entryCode = code;
    SetModified();
    CompareWithDirectory();
    CheckContragent();
}

void TfrmTrzt_arg_textView::ShowText()
{
    if (!m_textLoaded)
        return;
    const QString caption = ui->lvFiles->count() ? ui->lvFiles->item(0)->text() : QString();
    // The caption may be a directory name or one of the messages set by CompareWithDirectory, so
    // it is reduced to a plain file name first, with "agreement" when nothing is left.
    QString name = PlainFileName(caption);
    if (name.isEmpty())
        name = u"agreement"_s;
    ShowProgress(100, u"Просмотр документа Word"_s);
    ui->btnEditDoc->setEnabled(false);
    // The guard enables the button again and hides the progress on every way out, an exception
    // from the viewer included.
    const auto restore = qScopeGuard([this] {
        ui->btnEditDoc->setEnabled(true);
        HideProgress();
    });
    EditWordDocumentField(*m_files, u"file_body"_s, name + u".doc"_s, true, false, false,
                          m_files->GetStr(u"compressed"_s) == u"Y"_s);
    // The field may differ after the viewer, so the verdict and the caption are worked out again.
    CompareWithDirectory();
}

// The directory keeps texts zipped.
QByteArray TfrmTrzt_arg_textView::zippedText() const
{
    // A text already zipped is passed on unchanged. The other case goes through a temporary file,
    // since ZipFileToBytes takes a path.
    if (m_files->GetStr(u"compressed"_s) == u"Y"_s)
        return m_files->FieldByName(u"file_body"_s).AsBytes();
    QTemporaryDir folder;
    const QString path = folder.filePath(u"agreement.doc"_s);
    QFile file(path);
    if (!folder.isValid() || !file.open(QIODevice::WriteOnly) ||
        file.write(m_files->FieldByName(u"file_body"_s).AsBytes()) < 0)
        throw Exception(u"Не смог скопировать BLOB!"_s);
    // Closing flushes the buffered bytes. Without it the zip could be made from an incomplete
    // file. The folder goes when the method returns, after the zip has been read into memory.
    file.close();
    return ZipFileToBytes(path);
}

void TfrmTrzt_arg_textView::btToDirClick()
{
    if (!UserHasPermission(u"AGREMTEXT"_s))
        AbortWithMessage(
            u"У вас нет полномочий по редактированию текстов генеральных соглашений."_s);
    const QString code = FieldText(u"agrement_code"_s);
    // The depository's own general agreements begin with a digit and are never written back.
    if (StartsWithDigit(code))
        AbortWithMessage(u"Обновление соглашений, распространяемых ЖВТ не производиться!"_s);
    if (!AskYes(u"Обновлять текст соглашения в справочнике на основе данных из документа?"_s,
                this))
        return;
    // Zipped before the transaction starts, so a failure with the temporary file leaves the
    // database untouched.
    const QByteArray text = zippedText();
    TTransactionScope transaction;
    TQVTADOQuery entry;
    entry.SetConnectionName(tblOrder->ConnectionName());
    entry.SetSQL(u"select * from tranzit_agrement_text where agrement_code = :c"_s);
    entry.SetParam(u"c"_s, code);
    entry.SetUniqueTable(u"tranzit_agrement_text"_s);
    entry.Open();
    if (entry.IsEmpty()) {
        // A new entry needs the status "A" and a row in trzt_agr_order_rel for this order type:
        // the lookup set up in Open joins the two and would not offer the agreement without them.
        // An existing entry gets just its text replaced.
        entry.Append();
        entry.FieldByName(u"agrement_code"_s).SetValue(code);
        entry.FieldByName(u"status"_s).SetValue(u"A"_s);
        entry.FieldByName(u"name"_s).SetValue(ui->edAgrName->text());
        ExecSQLFmt(u"insert into trzt_agr_order_rel (agrement_code, order_type_id, "
                   "relation_type) values (:c, :t, :r)"_s,
                   {{u"c"_s, code},
                    {u"t"_s, m_orderType},
                    {u"r"_s, Params() && Params()->GetBool(u"RubleAgr"_s) ? u"RUB"_s
                                                                           : u"CUR"_s}});
    } else {
        entry.Edit();
    }
    entry.FieldByName(u"file_text"_s).SetValue(text);
    entry.Post();
    // Covers both the relation row and the directory entry, so neither is left without the other.
    transaction.Commit();
    ShowInfo(u"Текст договора в справочнике обновлен."_s, this);
    CompareWithDirectory();
}

void TfrmTrzt_arg_textView::Activate()
{
    TfrmBaseOrderView::Activate();
    // The parties may have changed since the last activation, so the counterparty is checked anew.
    CheckContragent();
    // Writing back to the directory is offered for a received document that has a text. For other
    // statuses the button stays disabled.
    ui->btToDir->setEnabled(m_textLoaded && GetDocStatus(DocID()) == TDocStatus::dsReceived);
}

void TfrmTrzt_arg_textView::Cancel()
{
    if (m_files->Active())
        m_files->CancelUpdates();
    TfrmBaseOrderView::Cancel();
}

// A new text goes into the file store first, which gives the version its file_id; a stored one
// is written in its row.
void TfrmTrzt_arg_textView::Save()
{
    if (m_textLoaded && m_files->Active()) {
        if (m_newFile) {
            // m_newFile is not cleared here but in SaveCommitted, so a save repeated without a
            // commit in between stores the text again.
            m_savedFileId = storeNewText();
            if (EnsureEditMode())
                tblOrder->FieldByName(u"file_id"_s).SetValue(m_savedFileId);
        } else {
            m_files->WritePending();
        }
    }
    // The directory's name replaces the one in the row when the text is sent. An unsent agreement
    // keeps the name typed by hand, and an empty memo overwrites nothing.
    const QString directoryName = ui->Memo1->toPlainText();
    if (sendsText() && !directoryName.isEmpty() &&
        FieldText(u"agreement_name"_s) != directoryName && EnsureEditMode())
        tblOrder->FieldByName(u"agreement_name"_s).SetValue(directoryName);
    // The base comes last, so that the file_id and the name set above are written with the body
    // row.
    TfrmBaseOrderView::Save();
}

qint64 TfrmTrzt_arg_textView::storeNewText() const
{
    QTemporaryDir folder;
    const QString path = folder.filePath(u"agreement.doc"_s);
    QFile file(path);
    // The text is unpacked before it is handed over as a plain file. A write of fewer bytes than
    // the text has counts as a failure, so a truncated text is not stored.
    const QByteArray text = agrTextContent(*m_files);
    if (!folder.isValid() || !file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        throw EFileError(u"Не удалось записать файл «%1»\r%2"_s.arg(path, file.errorString()));
    file.close();
    return AddToFiles(path, kAgrTextFileType, false, true);
}

void TfrmTrzt_arg_textView::SaveCommitted()
{
    TfrmBaseOrderView::SaveCommitted();
    if (m_newFile && m_savedFileId != 0) {
        // The stored text is read back under its id; the unwritten new row goes.
        m_files->CancelUpdates();
        m_files->SetKeyCondition(u"file_id"_s, m_savedFileId);
        m_newFile = false;
        m_savedFileId = 0;
    }
    if (m_files->Active())
        m_files->AcceptWritten();
    else
        m_files->Open();
    // The row goes back into edit mode, so that the next change can be written to it at once. An
    // empty set has no row to edit. The body row below gets the same treatment.
    if (!m_files->ReadOnly() && !m_files->IsEmpty())
        m_files->Edit();
    if (!ParamIsYes(u"ReadOnly"_s) && tblOrder->State() == TDataSetState::Browse &&
        !tblOrder->IsEmpty())
        tblOrder->Edit();
}

bool TfrmTrzt_arg_textView::IsModified() const
{
    // Pending changes in the files row count once a text is loaded. Otherwise the row appended for
    // a version without a text would make an untouched page look modified.
    return TfrmBaseOrderView::IsModified() || (m_textLoaded && m_files->HasPendingChanges());
}

void TfrmTrzt_arg_textView::Close()
{
    if (m_files->Active())
        m_files->Close();
    TfrmBaseOrderView::Close();
}

bool TfrmTrzt_arg_textView::eventFilter(QObject *watched, QEvent *event)
{
    // The code is remembered when the edit gains focus, so refusing the question brings back what
    // stood there before typing.
    if (watched == ui->ceAgrementCode && event->type() == QEvent::FocusIn)
        m_entryCode = FieldText(u"agrement_code"_s);
    return TfrmBaseOrderView::eventFilter(watched, event);
}

} // namespace tarn

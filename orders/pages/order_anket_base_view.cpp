/*
 * Keeps the questionnaires of an order as pending rows in dsAnkets and lets derived pages edit,
 * check and save them. EditAnketa and CheckAnketa both go through prepareAnketa, which finds or
 * adds the row, remembers its former content and may fill it from the persons directory before a
 * form is attached. Because the form works directly on dsAnkets, the current row must be the right
 * one when the form is created. Save may offer changes back to the directory, clears the fields
 * that do not suit the person's kind and writes the rows; SaveCommitted then accepts them.
 */
#include "order_anket_base_view.h"

#include <orders/order_body_table.h>

#include <documents/store/user_permissions.h>
#include <foundation/data/field.h>
#include <foundation/data/qvt_query.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/record_snapshot.h>
#include <foundation/services/message_service.h>
#include <foundation/settings/param_store.h>
#include <foundation/text/text_utils.h>
#include <platform/core/exceptions.h>
#include <ui/checks/order_syntax_checker.h>
#include <ui/forms/directory_services.h>

#include <QLineEdit>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// Compared with the order's Receiver parameter to choose the form mode.
static constexpr char16_t kAnketDepository[] = u"QVT000000000";
static constexpr char16_t kAnketCodeChars[] =
    u"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz.,-()+:?";

static const QString &anketFormsMissing()
{
    static const QString text = u"Формы анкет недоступны в этой версии программы."_s;
    return text;
}

// The columns that identify a questionnaire row, never copied from or to a person.
static bool anketIsKeyField(const QString &name)
{
    return name.compare(u"doc_id"_s, Qt::CaseInsensitive) == 0 ||
           name.compare(u"anket_id"_s, Qt::CaseInsensitive) == 0 ||
           name.compare(u"person_code"_s, Qt::CaseInsensitive) == 0;
}

// A directory column may be wider than the questionnaire's (a person's short name holds 120
// characters, the questionnaire's 60): such a text is cut to what the field holds and named in
// cut, so the clerk reads it before the save rather than the database refusing the row.
static void anketCopyValue(TField &target, const QVariant &value, QStringList &cut)
{
    // A limit of 0 stands for a field that is not text: the text is then left empty, 0 <= 0 holds,
    // and the value is passed on with its own type.
    const int limit = target.DataType() == TFieldType::String ||
                              target.DataType() == TFieldType::FixedChar
                          ? target.Size()
                          : 0;
    const QString text = limit > 0 ? value.toString() : QString();
    if (text.size() <= limit) {
        target.SetValue(value);
        return;
    }
    // A text of 75 characters for a field of 60 keeps its first 60, and the list gets a line with
    // the numbers 75 and 60.
    target.SetValue(text.left(limit));
    cut << u"«%1»: %2 символов, оставлены первые %3"_s.arg(
               target.DisplayLabel.isEmpty() ? target.FieldName() : target.DisplayLabel)
               .arg(text.size())
               .arg(limit);
}

TfrmOrderAnketBaseView::TfrmOrderAnketBaseView(QWidget *parent)
    : TfrmBaseOrderView(parent)
{
    dsAnkets = new TOrderBodyTable(this);
    dsAnkets->setObjectName(u"dsAnkets"_s);
    dsAnkets->SetTableName(u"ankets"_s);
}

TfrmOrderAnketBaseView::~TfrmOrderAnketBaseView()
{
    // Qualified, because a virtual call from a destructor would not reach a derived class anyway.
    TfrmOrderAnketBaseView::Close();
}

// Only "J" gives 0; any other text, an empty one included, counts as an individual.
int TfrmOrderAnketBaseView::AnketaPersonKind(const QString &fOrP)
{
    return fOrP == u"J"_s ? 0 : 1;
}

// The reverse of AnketaPersonKind: 0 gives "J" and every other number gives "I".
QString TfrmOrderAnketBaseView::AnketaPersonKindCode(int kind)
{
    return kind == 0 ? u"J"_s : u"I"_s;
}

IAnketaForm *TfrmOrderAnketBaseView::QuestionnaireForm()
{
    return nullptr;
}

// A row counts as being edited both when it is changed and when it is newly inserted; Post and
// Cancel are called on it only in these states.
bool TfrmOrderAnketBaseView::ankEditing() const
{
    const TDataSetState state = dsAnkets->State();
    return state == TDataSetState::Edit || state == TDataSetState::Insert;
}

void TfrmOrderAnketBaseView::Open(int docId)
{
    {
        // The highest number is read from the database, as the basis for numbering new
        // questionnaires of this document.
        TQuerySlot highest;
        TQVTQuery &query =
            highest.Open(u"select max(anket_id) as mai from ankets where doc_id = :doc_id"_s,
                         {{u"doc_id"_s, docId}});
        m_lastAnketId = query.IsEmpty() ? 0 : query.GetInt(u"mai"_s);
        query.Close();
    }
    dsAnkets->SetKeyCondition(u"doc_id"_s, docId);
    dsAnkets->SetReadOnly(ParamIsYes(u"ReadOnly"_s));
    if (dsAnkets->ConnectionName().isEmpty() && DU())
        dsAnkets->SetConnectionName(DU()->Connection());
    dsAnkets->Open();
    // The one questionnaire column narrower than its directory column: a message about its
    // length names it as the forms do.
    dsAnkets->FieldByName(u"short_name"_s).DisplayLabel = u"Краткое наименование"_s;
    // Set back at each opening, so a page that uses another form version must set it after this
    // call.
    m_formVersion = 1;
    TfrmBaseOrderView::Open(docId);
}

void TfrmOrderAnketBaseView::Cancel()
{
    if (dsAnkets->Active()) {
        // The unposted edit is dropped before the posted rows are reverted.
        if (ankEditing())
            dsAnkets->Cancel();
        dsAnkets->CancelUpdates();
    }
    TfrmBaseOrderView::Cancel();
}

void TfrmOrderAnketBaseView::Close()
{
    if (dsAnkets->Active())
        dsAnkets->Close();
    TfrmBaseOrderView::Close();
}

bool TfrmOrderAnketBaseView::IsModified() const
{
    // Posted rows wait for the save as well: the editor must not close without asking.
    return TfrmBaseOrderView::IsModified() || dsAnkets->HasPendingChanges();
}

// Makes the wanted row current and returns its anket_id, or 0 when a read-only document has no row
// to show. On return, former holds the row as it was before any directory data arrived, and
// formMode the mode to open the form in.
int TfrmOrderAnketBaseView::prepareAnketa(const QString &personCode, int kind, int mode,
                                          bool addNew, TRecordSnapshot &former, int &formMode)
{
    // A receiver other than the depository forces mode 2; without parameters the caller's mode
    // stands.
    formMode =
        Params() && Params()->GetStr(u"Receiver"_s) != QStringView(kAnketDepository) ? 2 : mode;
    const bool readOnly = dsAnkets->ReadOnly();
    int anketId = 0;
    // With no rows there is nothing to edit, so the call adds one even if addNew is false.
    if (addNew || dsAnkets->IsEmpty()) {
        if (readOnly)
            return 0;
        anketId = NextAnketID();
        dsAnkets->Append();
        dsAnkets->FieldByName(u"anket_id"_s).SetValue(anketId);
        dsAnkets->FieldByName(u"doc_id"_s).SetValue(DocID());
    } else {
        if (!readOnly && !ankEditing())
            dsAnkets->Edit();
        anketId = dsAnkets->FieldByName(u"anket_id"_s).AsInteger();
    }
    // The place matters: the row already has its keys but none of the person's data, so restoring
    // this snapshot undoes the copying as well.
    former = SaveRecordToVariant(*dsAnkets);
    if (!readOnly) {
        // The directory is consulted only when the code changes; reopening the same person's
        // questionnaire keeps what was entered.
        if (dsAnkets->FieldByName(u"person_c"_s).AsString() != personCode)
            CopyAnketaFromDirectory(personCode, kind);
        // Both values are set again after the copying, which may have cleared the code or brought
        // the directory's kind. If the directory says "J" and kind is 1, the row ends up with "I".
        dsAnkets->FieldByName(u"person_c"_s).SetValue(personCode);
        dsAnkets->FieldByName(u"f_or_p"_s).SetValue(AnketaPersonKindCode(kind));
    }
    return anketId;
}

int TfrmOrderAnketBaseView::EditAnketa(const QString &personCode, int kind, int mode, bool addNew)
{
    // Tested before the row is prepared, so that no row is added or changed when there is no form
    // to show it.
    if (!DirectoryServices().CreateAnketaForm) {
        ShowWarning(anketFormsMissing());
        return 0;
    }
    TRecordSnapshot former;
    int formMode = mode;
    // Has to be worked out before prepareAnketa, which may append a row and so make the table
    // non-empty.
    const bool added = addNew || dsAnkets->IsEmpty();
    const int anketId = prepareAnketa(personCode, kind, mode, addNew, former, formMode);
    if (anketId == 0)
        return 0;
    const std::unique_ptr<IAnketaForm> form = NewAnketaForm(kind, formMode);
    // On a read-only document the way the form was closed does not matter, as there is nothing to
    // undo.
    if (form->ShowModal() || dsAnkets->ReadOnly())
        return anketId;
    // A new questionnaire left without OK is no questionnaire: a row kept here would be saved
    // as an empty one. An existing row gets back what it held before the person's
    // questionnaire came.
    if (!added) {
        RestoreRecordChanges(*dsAnkets, former);
        return anketId;
    }
    // The new row may still be unposted, in which case cancelling removes it, or already posted,
    // in which case it is found by its number and deleted. The 0 returned tells the caller that
    // there is no questionnaire.
    if (dsAnkets->State() == TDataSetState::Insert)
        dsAnkets->Cancel();
    else if (dsAnkets->Locate(u"anket_id"_s, anketId))
        dsAnkets->Delete();
    return 0;
}

// Uses the same preparation as EditAnketa, so a code different from the row's raises the same
// question about copying. With no row to check the result is true.
bool TfrmOrderAnketBaseView::CheckAnketa(const QString &personCode, int kind, int mode, bool addNew)
{
    TRecordSnapshot former;
    int formMode = mode;
    if (prepareAnketa(personCode, kind, mode, addNew, former, formMode) == 0)
        return true;
    return NewAnketaForm(kind, formMode)->CheckData();
}

void TfrmOrderAnketBaseView::CheckAnketaAsOneError(const QString &personCode, int kind, int mode,
                                                   QWidget *control)
{
    TOrderSyntaxChecker &checker = SyntaxChecker();
    // Marks where this check's findings begin. With 3 results before and 5 after, the last two are
    // replaced by one and the total becomes 4; the earlier three are kept.
    const int from = checker.Results().Count();
    CheckAnketa(personCode, kind, mode, false);
    // The form's own texts name controls the user cannot reach from the page.
    const bool found = checker.Results().Count() > from;
    checker.RemoveErrorsFrom(from);
    if (found)
        checker.AddError(lvError, u"В анкете есть ошибки."_s, control, PageIndex());
}

std::unique_ptr<IAnketaForm> TfrmOrderAnketBaseView::NewAnketaForm(int kind, int mode)
{
    const auto &create = DirectoryServices().CreateAnketaForm;
    // Here the missing form is an exception, not a warning, since the caller needs a form to go
    // on.
    if (!create)
        throw Exception(anketFormsMissing());
    std::unique_ptr<IAnketaForm> form = create(kind, m_formVersion);
    form->BindPersonCode(u"PERSON_C"_s);
    form->SetDataSet(dsAnkets);
    form->SetMode(mode);
    return form;
}

// Fills the current questionnaire from the person with this code, or empties it for a new person,
// in either case only if the user agrees. The row must already be in edit or insert state. An
// empty code leaves the row as it is.
void TfrmOrderAnketBaseView::CopyAnketaFromDirectory(const QString &personCode, int kind)
{
    if (personCode.isEmpty())
        return;
    TQuerySlot slot;
    TQVTQuery &person = slot.Open(u"select * from persons where person_code = :person_code"_s,
                                  {{u"person_code"_s, personCode}});
    // A person without a kind is treated like one that is not in the directory: the offer is then
    // a new, empty questionnaire.
    const QString personKind = person.IsEmpty() ? QString() : person.GetStr(u"f_or_p"_s);
    if (!personKind.isEmpty()) {
        // A differing kind does not prevent the copying; it only puts a warning in front of the
        // question.
        const QString prefix =
            AnketaPersonKind(personKind) == kind
                ? QString()
                : u"Анкета <%1> в справочнике имеет другой тип!\r"_s.arg(personCode);
        if (AskYes(prefix +
                   u"Копировать анкету <%1> из справочника в поручение?"_s.arg(personCode))) {
            dsAnkets->FieldByName(u"person_c"_s).SetValue(personCode);
            QStringList cut;
            for (int i = 0; i < person.FieldCount(); ++i) {
                const TField &source = *person.Field(i);
                // Columns are matched by name, and one that the questionnaire lacks is passed
                // over.
                TField *target = dsAnkets->FindField(source.FieldName());
                if (target && !anketIsKeyField(source.FieldName()))
                    anketCopyValue(*target, source.Value(), cut);
            }
            if (!cut.isEmpty())
                ShowWarning(u"Значения анкеты <%1> из справочника длиннее полей анкеты поручения "
                            "и сокращены:\r"_s.arg(personCode) +
                            cut.join(u"\r"_s));
        }
    } else if (AskYes(u"Вставить новую анкету <%1> в поручение?"_s.arg(personCode))) {
        dsAnkets->FieldByName(u"person_c"_s).Clear();
        // Even with no row found, the query still has its columns, and their names say which
        // fields to empty. Without this the previous person's data would remain under the new
        // code.
        for (int i = 0; i < person.FieldCount(); ++i) {
            TField *target = dsAnkets->FindField(person.Field(i)->FieldName());
            if (target && !anketIsKeyField(target->FieldName()))
                target->Clear();
        }
    }
    person.Close();
}

bool TfrmOrderAnketBaseView::CheckAnketaCode(QLineEdit *edit)
{
    // The letters in the list are Latin only, so a Cyrillic letter that merely looks the same is
    // refused.
    if (StrCharsInList(edit->text(), kAnketCodeChars))
        return true;
    ShowWarning(u"Значения поля \"Код анкеты\" может содержать только следующие символы,\r"_s +
                    QString::fromUtf16(kAnketCodeChars),
                edit);
    return false;
}

void TfrmOrderAnketBaseView::offerToDirectory()
{
    // Copying into persons changes a directory, which only its editors may do.
    if (!UserHasPermission(u"EDITDIRECTORY"_s))
        return;
    // The loop below moves through the rows, so the current edit is posted first.
    if (ankEditing())
        dsAnkets->Post();
    // Remembered by number so that the user's row can be made current again after the loop.
    const int current = dsAnkets->FieldByName(u"anket_id"_s).AsInteger();
    for (dsAnkets->First(); !dsAnkets->Eof(); dsAnkets->Next()) {
        const QString code = dsAnkets->FieldByName(u"person_c"_s).AsString();
        if (code.isEmpty())
            continue;
        TQVTQuery person;
        person.SetConnectionName(dsAnkets->ConnectionName());
        person.SetSQL(u"select * from persons where person_code = :person_code"_s);
        person.SetParam(u"person_code"_s, code);
        person.Open();
        // Only persons already in the directory are updated; an unknown code is skipped without a
        // question.
        if (person.IsEmpty() ||
            !AskYes(u"Копировать анкету <%1> из поручения в справочник ?"_s.arg(code)))
            continue;
        // Differing kinds need a second consent, because the copying also replaces the directory's
        // f_or_p.
        if (person.GetStr(u"f_or_p"_s) != dsAnkets->FieldByName(u"f_or_p"_s).AsString() &&
            !AskYes(
                u"Анкета <%1> в поручении и в справочнике имеет разный тип! Копируем?"_s.arg(code)))
            continue;
        person.Edit();
        for (int i = 0; i < person.FieldCount(); ++i) {
            TField &target = *person.Field(i);
            const TField *source = dsAnkets->FindField(target.FieldName());
            if (source && !anketIsKeyField(target.FieldName()))
                target.SetValue(source->Value());
        }
        person.Post();
    }
    dsAnkets->Locate(u"anket_id"_s, current);
}

// Empties, in each questionnaire, the fields that belong to the other kind of person. A row of
// kind "J" loses DOCUM_TYPE and the other document fields, while any other row loses SWIFT, the
// licence fields and the like.
void TfrmOrderAnketBaseView::cleanByKind()
{
    static const QStringList notOfIndividuals{u"LATIN_NAME"_s, u"OWN_BIC"_s,    u"SECTOR_C"_s,
                                              u"REGISTR_C"_s,  u"REGIST_ORG"_s, u"SWIFT"_s,
                                              u"LICENSE_N"_s,  u"LICENSE_D"_s,  u"LICENSE_O"_s,
                                              u"CLIENT_TYP"_s, u"ORG_FORM"_s};
    static const QStringList notOfLegalEntities{u"DOCUM_TYPE"_s, u"DOCUM_SER"_s, u"RAT_O_DATE"_s,
                                                u"WHO_R_OUT"_s};
    // Dates are kept as the stored zero date rather than null.
    const QDateTime zeroDate(QDate(1899, 12, 30), QTime(0, 0));
    if (ankEditing())
        dsAnkets->Post();
    // 0 marks an empty table, where there is no row to return to.
    const int current = dsAnkets->IsEmpty() ? 0 : dsAnkets->FieldByName(u"anket_id"_s).AsInteger();
    for (dsAnkets->First(); !dsAnkets->Eof(); dsAnkets->Next()) {
        const bool legal = AnketaPersonKind(dsAnkets->FieldByName(u"f_or_p"_s).AsString()) == 0;
        for (const QString &name : legal ? notOfLegalEntities : notOfIndividuals) {
            TField &field = dsAnkets->FieldByName(name);
            if (field.IsNull())
                continue;
            const bool date = IsDateTimeType(field.DataType());
            // A date already holding the zero value needs no change, just like a null field.
            if (date && field.AsDateTime() == zeroDate)
                continue;
            // Editing starts at the first field that needs clearing, so rows with nothing to clear
            // are not turned into changed ones.
            if (!ankEditing())
                dsAnkets->Edit();
            if (date)
                field.SetValue(zeroDate);
            else
                field.Clear();
        }
        // Posted before the loop moves on, one post for all the fields of the row.
        if (ankEditing())
            dsAnkets->Post();
    }
    if (current != 0)
        dsAnkets->Locate(u"anket_id"_s, current);
}

void TfrmOrderAnketBaseView::Save()
{
    if (dsAnkets->Active() && !dsAnkets->ReadOnly()) {
        // The offer is made only when the current row has unposted changes. It must come before
        // cleanByKind, which posts that row and so ends the state tested here.
        if (ankEditing() && dsAnkets->Modified())
            offerToDirectory();
        cleanByKind();
        // Written after the cleaning, so the database receives the cleaned rows. They stay pending
        // until SaveCommitted accepts them.
        dsAnkets->WritePending();
    }
    TfrmBaseOrderView::Save();
}

void TfrmOrderAnketBaseView::SaveCommitted()
{
    dsAnkets->AcceptWritten();
    TfrmBaseOrderView::SaveCommitted();
}

} // namespace tarn

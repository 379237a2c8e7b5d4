/*
 * Edits, lists and validates a person's identity or registration documents, in one of two shapes
 * chosen by the person kind. The list holds the kind, the mode and the person type: the kind picks
 * its columns and maximum count, and both kind and mode are handed to each row editor, while the
 * person type is written into the rows themselves. The same editor class serves modal editing and,
 * hidden, the validation of the list's rows. In the editor the kind must be set before SetupChecks
 * and SetDataSet, because both choose their controls and dictionary by it.
 */
#include "person_reg_docs.h"

#include "ui_person_reg_doc.h"

#include <foundation/data/dataset.h>
#include <foundation/data/field.h>
#include <foundation/dm/counters.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/index_list.h>
#include <foundation/dm/record_copy.h>
#include <foundation/services/message_service.h>
#include <foundation/widgets/data/field_binder.h>
#include <platform/core/exceptions.h>
#include <ui/checks/check_collection.h>
#include <ui/checks/check_messages.h>
#include <ui/checks/order_syntax_checker.h>
#include <ui/code_edit/code_edit.h>
#include <ui/code_edit/code_edit_presets.h>
#include <ui/controls/component_state.h>
#include <ui/controls/control_access.h>
#include <ui/edits/date_edit.h>
#include <ui/grid/filtered_grid.h>

#include <QPushButton>
#include <QScopeGuard>

#include <array>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// ---------------------------------------------------------------------------------------------
// One document

TfrmPersonRegDoc::TfrmPersonRegDoc(QWidget *parent)
    : TfrmDirectoryItemBase(parent)
    , ui(std::make_unique<Ui::TfrmPersonRegDoc>())
{
    ui->setupUi(pnBody());
    setWindowTitle(u"Удостоверяющий документ"_s);
    // Both panels are bound to the same row, so most fields (doc_type, doc_num, doc_date and
    // others) have two edits each. Switching panels therefore moves no data; only doc_place has a
    // single edit.
    TFieldBinder &source = DataSource();
    source.BindControl(ui->edIndvDocType, u"doc_type"_s);
    source.Bind(ui->edDocTypeNameIndv, u"doc_type_name"_s);
    source.Bind(ui->edDocNumberIndv, u"doc_num"_s);
    source.Bind(ui->edDocSerIndv, u"doc_ser"_s);
    source.BindControl(ui->edDocDateIndv, u"doc_date"_s);
    source.Bind(ui->edOrgIndv, u"org"_s);
    source.Bind(ui->edPlace, u"doc_place"_s);
    source.BindControl(ui->edLeglDocType, u"doc_type"_s);
    source.Bind(ui->edLeglDocTypeName, u"doc_type_name"_s);
    source.Bind(ui->edDocNumberLegl, u"doc_num"_s);
    source.Bind(ui->edDocSerLegl, u"doc_ser"_s);
    source.BindControl(ui->edDocDateLegl, u"doc_date"_s);
    source.Bind(ui->edOrgLegl, u"org"_s);
    for (QLineEdit *edit : {ui->edDocTypeNameIndv, ui->edOrgIndv, ui->edPlace,
                            ui->edLeglDocTypeName, ui->edOrgLegl})
        edit->setMinimumWidth(340);
    // The dictionary's names are long: the read-only name takes the rest of the line.
    for (QLineEdit *name : {ui->lbIndvDocType, ui->lbLeglDocType})
        name->setMinimumWidth(300);
    // Only the shown panel's type edit follows its changes.
    for (TDBCodeEdit *edit : {ui->edIndvDocType, ui->edLeglDocType})
        connect(edit, &TCustomCodeEdit::codeChanged, this, [this, edit] {
            // Without this test the hidden twin, bound to the same doc_type field, could trigger a
            // second lookup. Before SetPersonKind typeEdit() is null, so code changes are ignored
            // until a kind is chosen.
            if (edit == typeEdit())
                typeChanged(edit);
        });
    FormCreate();
}

// Defined here because destroying the unique_ptr needs the complete Ui::TfrmPersonRegDoc, which
// the header only declares.
TfrmPersonRegDoc::~TfrmPersonRegDoc() = default;

QWidget *TfrmPersonRegDoc::pIndv() const { return ui->pIndv; }
QWidget *TfrmPersonRegDoc::pLegl() const { return ui->pLegl; }
QWidget *TfrmPersonRegDoc::pnLeglOrg() const { return ui->pnLeglOrg; }
TDBCodeEdit *TfrmPersonRegDoc::edIndvDocType() const { return ui->edIndvDocType; }
TDBCodeEdit *TfrmPersonRegDoc::edLeglDocType() const { return ui->edLeglDocType; }
QLineEdit *TfrmPersonRegDoc::edDocTypeNameIndv() const { return ui->edDocTypeNameIndv; }
QLineEdit *TfrmPersonRegDoc::edDocNumberIndv() const { return ui->edDocNumberIndv; }
TqvtDBDateEdit *TfrmPersonRegDoc::edDocDateIndv() const { return ui->edDocDateIndv; }
QLineEdit *TfrmPersonRegDoc::edOrgIndv() const { return ui->edOrgIndv; }
QLineEdit *TfrmPersonRegDoc::edPlace() const { return ui->edPlace; }
QLineEdit *TfrmPersonRegDoc::edDocNumberLegl() const { return ui->edDocNumberLegl; }
QLineEdit *TfrmPersonRegDoc::edOrgLegl() const { return ui->edOrgLegl; }

// Null while no kind is chosen (m_kind is 2), so callers must test the result.
TDBCodeEdit *TfrmPersonRegDoc::typeEdit() const
{
    return m_kind == 1 ? ui->edIndvDocType : m_kind == 0 ? ui->edLeglDocType : nullptr;
}

// Unlike typeEdit(), this and dictId() fall back to the legal entity's answer when no kind is
// chosen. Their callers therefore reach them only once typeEdit() has given an edit.
QLineEdit *TfrmPersonRegDoc::typeNameEdit() const
{
    return m_kind == 1 ? ui->edDocTypeNameIndv : ui->edLeglDocTypeName;
}

QString TfrmPersonRegDoc::dictId() const
{
    return m_kind == 1 ? u"INDV"_s : u"LEGL"_s;
}

void TfrmPersonRegDoc::SetPersonKind(const QString &kind)
{
    // The registered checks belong to the panel of the previous kind, so they go first and the
    // caller has to run SetupChecks again afterwards. With an unknown kind the exception leaves
    // the old kind and panels in place, but the checks are already cleared.
    GetChecks().Clear();
    if (kind == u"INDV"_s)
        m_kind = 1;
    else if (kind == u"LEGL"_s)
        m_kind = 0;
    else
        throw Exception(u"Не определен тип лица!"_s);
    ui->pIndv->setVisible(m_kind == 1);
    ui->pLegl->setVisible(m_kind == 0);
    // The hidden editor of a check run is not resized, as nobody sees it.
    if (!CheckMode())
        adjustSize();
}

QString TfrmPersonRegDoc::GetPersonKindCode() const
{
    return m_kind == 1 ? PersonTypeToStr(TPersonType::Individual)
         : m_kind == 0 ? PersonTypeToStr(TPersonType::Legal)
                       : QString();
}

// Each mode sets just the limits it names. The length of edPlace is put back to 128 on each call,
// then widened to 254 for ForShareholder; the other lengths and required marks stay as the
// previous mode left them.
void TfrmPersonRegDoc::SetMode(TPersonEditMode mode)
{
    m_mode = mode;
    ui->edPlace->setMaxLength(128);
    switch (mode) {
    case TPersonEditMode::Simple:
        ui->pnLeglOrg->hide();
        // The element type is spelled out because the controls are of different classes and a
        // plain braced list would not deduce a common pointer type.
        for (QWidget *edit : std::initializer_list<QWidget *>{
                 ui->edLeglDocType, ui->edDocNumberLegl, ui->edLeglDocTypeName})
            SetComponentRequired(edit, false);
        SetComponentRequired(ui->edDocDateLegl, false);
        break;
    case TPersonEditMode::ForOrder:
        ui->edOrgIndv->setMaxLength(128);
        ui->edOrgLegl->setMaxLength(128);
        ui->edDocNumberIndv->setMaxLength(25);
        ui->edDocNumberLegl->setMaxLength(25);
        ui->edDocSerIndv->setMaxLength(16);
        ui->edDocSerLegl->setMaxLength(16);
        break;
    case TPersonEditMode::ForShareholder:
        ui->edOrgIndv->setMaxLength(254);
        ui->edOrgLegl->setMaxLength(254);
        ui->edDocNumberIndv->setMaxLength(20);
        ui->edDocSerIndv->setMaxLength(20);
        ui->edDocNumberLegl->setMaxLength(30);
        ui->edDocSerLegl->setMaxLength(30);
        ui->edPlace->setMaxLength(254);
        break;
    case TPersonEditMode::Ordinary:
        break;
    }
}

void TfrmPersonRegDoc::SetupChecks(TDataSet *dataSet)
{
    // The base's checks come first, then the type edit of the current kind is tied to its
    // dictionary, its dictionary name field and the row's own name edit. With no kind chosen, only
    // the base's part is done.
    TfrmDirectoryItemBase::SetupChecks(dataSet);
    if (m_kind == 1)
        CodeEditUtil().SetupPartadCodeEdit(
            GetChecks(), *ui->edIndvDocType, u"Тип документа"_s, u"INDV"_s,
            u"Типы документов, удостоверяющих личность физического лица"_s, ui->lbIndvDocType,
            ui->edDocTypeNameIndv);
    else if (m_kind == 0)
        CodeEditUtil().SetupPartadCodeEdit(
            GetChecks(), *ui->edLeglDocType, u"Тип документа"_s, u"LEGL"_s,
            u"Типы документов о регистрации юридического лица"_s, ui->lbLeglDocType,
            ui->edLeglDocTypeName);
}

void TfrmPersonRegDoc::SetDataSet(TDataSet *dataSet)
{
    TfrmDirectoryItemBase::SetDataSet(dataSet);
    // The name edit is refreshed for the code of the row just bound, so it does not depend on a
    // codeChanged signal arriving during binding.
    if (TDBCodeEdit *edit = typeEdit())
        CodeEditUtil().UpdateNameEdit(GetChecks(), *edit, dictId(), typeNameEdit());
}

void TfrmPersonRegDoc::typeChanged(TDBCodeEdit *edit)
{
    CodeEditUtil().UpdateNameEdit(GetChecks(), *edit, dictId(), typeNameEdit());
}

void TfrmPersonRegDoc::FormShow()
{
    TfrmDirectoryItemBase::FormShow();
    for (QWidget *control : std::initializer_list<QWidget *>{
             ui->edIndvDocType, ui->edDocNumberIndv, ui->edDocDateIndv, ui->edOrgIndv,
             ui->edLeglDocType, ui->edDocNumberLegl, ui->edDocDateLegl, ui->edOrgLegl})
        SetComponentState(control, true, true, false);
}

// The OK button is looked up by object name, and if none is found the focus stays where it is.
// Results other than Accepted do not move the focus.
void TfrmPersonRegDoc::done(int result)
{
    // The focused edit writes its value before the save cycle reads the row.
    if (result == Accepted)
        if (auto *ok = findChild<QPushButton *>(u"btOk"_s))
            ok->setFocus();
    TfrmDirectoryItemBase::done(result);
}

bool TfrmPersonRegDoc::CheckData()
{
    bool result = TfrmDirectoryItemBase::CheckData();
    // In Simple mode the base's checks are enough: neither the four required fields nor the issue
    // date is examined.
    if (m_mode == TPersonEditMode::Simple)
        return result;
    const bool individual = m_kind == 1;
    // Both lists are named: an initializer list chosen by ?: would outlive the array behind it.
    const std::array<QWidget *, 4> individualDocument{ui->edIndvDocType, ui->edDocNumberIndv,
                                                      ui->edDocDateIndv, ui->edOrgIndv};
    const std::array<QWidget *, 4> legalDocument{ui->edLeglDocType, ui->edDocNumberLegl,
                                                 ui->edDocDateLegl, ui->edOrgLegl};
    // The call stands before "&& result" so that each of the four controls is checked even after
    // one has failed. The other order would stop at the first failure and hide the remaining ones
    // from the user.
    for (QWidget *control : individual ? individualDocument : legalDocument)
        result = CheckRequiredControl(control, QString()) && result;
    if (individual) {
        const TField *date = GetControlField(ui->edDocDateIndv);
        // A null date is left to the required check above. Only the date part is compared, so a
        // document issued today passes and one dated tomorrow is an error.
        if (date && !date->IsNull() && date->AsDateTime().date() > Today()) {
            SyntaxChecker().AddError(lvError,
                                     u"Значение поля \"Дата выдачи документа\" не может быть "
                                     "больше текущей даты"_s,
                                     ui->edDocDateIndv, -1);
            result = false;
        }
    }
    return result;
}

// ---------------------------------------------------------------------------------------------
// The list

TfrmPersonRegDocs::TfrmPersonRegDocs(QWidget *parent)
    : TfrmCustomList(parent)
{
    setObjectName(u"frmPersonRegDocs"_s);
    SetCaption(u"Удостоверяющие документы"_s);
    SetHeaderRowCount(1);
    SetMinCount(1);
    MinCountMessage = u"Должен быть указан хотя бы один удостоверяющий документ"_s;
    MaxCountMessage =
        u"Для физического лица допускается указание только одного удостоверяющего документа"_s;
    // The kind is still empty here, so this builds the neutral set of columns; SetPersonKind
    // rebuilds it.
    setupColumns();
}

TfrmPersonRegDocs::~TfrmPersonRegDocs() = default;

// The widths are percentages that add up to 100 for both kinds: 10+22+11+12+12+19+14 for "INDV"
// and 10+25+11+15+12+27 for "LEGL". Adding or widening a column means taking the room from
// another. Without a kind the date and issuer columns are left out and the sum is 75.
void TfrmPersonRegDocs::setupColumns()
{
    const bool individual = m_personKind == u"INDV"_s;
    const bool legal = m_personKind == u"LEGL"_s;
    ClearColumns();
    AddColumn(u"doc_type"_s, u"Тип документа"_s, 10);
    // The second column on doc_type shows a computed name beside the raw code. The callback reads
    // m_personKind when a text is requested, not when the column is added.
    AddColumn(u"doc_type"_s, u"Наименование типа документа"_s, individual ? 22 : legal ? 25 : 28,
              [this](const TDataSet &dataSet, int row) { return typeNameText(dataSet, row); });
    AddColumn(u"doc_ser"_s, u"Серия документа"_s, 11);
    // A legal entity's registration number (OGRN) has 13 digits: its column is wider.
    AddColumn(u"doc_num"_s, legal ? u"Номер"_s : u"Номер документа"_s, legal ? 15 : 12);
    if (individual || legal) {
        AddColumn(u"doc_date"_s, individual ? u"Дата выдачи документа"_s : u"Дата регистрации"_s,
                  12);
        AddColumn(u"org"_s,
                  individual ? u"Полное наименование органа, выдавшего документ"_s
                             : u"Полное наименование органа, осуществившего регистрацию"_s,
                  individual ? 19 : 27);
    }
    if (!legal)
        AddColumn(u"doc_place"_s, u"Место выдачи документа"_s, 14);
}

void TfrmPersonRegDocs::SetDataSet(TDataSet *dataSet)
{
    TfrmCustomList::SetDataSet(dataSet);
    SetItemClass(TItemClass::Of<TfrmPersonRegDoc>());
    SetKeyFieldName(u"person_reg_doc_id"_s);
}

void TfrmPersonRegDocs::SetPersonKind(const QString &kind)
{
    // An empty old kind means the list is getting its first one, so rows already bound are kept. A
    // later change deletes them, since their type codes belong to the other dictionary. Nothing is
    // asked here: the caller obtains consent through ConfirmPersonKindChange first.
    if (kind != m_personKind) {
        if (!m_personKind.isEmpty())
            DeleteAllRows();
        m_personKind = kind;
    }
    // A maximum of 0 means no limit. An unknown kind is still stored and the columns are rebuilt
    // for it, but the previous maximum stays.
    if (kind == u"INDV"_s)
        SetMaxCount(1);
    else if (kind == u"LEGL"_s)
        SetMaxCount(0);
    else
        ShowWarning(u"В документе не указан тип лица!"_s, this);
    setupColumns();
}

bool TfrmPersonRegDocs::ConfirmPersonKindChange(const QString &kind)
{
    // False for the same kind means there is nothing to change, not that the user refused.
    if (ReadOnly() || kind == m_personKind)
        return false;
    return ConfirmPersonKindChange();
}

bool TfrmPersonRegDocs::ConfirmPersonKindChange()
{
    if (ReadOnly())
        return false;
    // With no rows nothing would be lost, so the change is allowed without a question.
    if (IsEmpty())
        return true;
    return LogConfirmMsg(u"Изменение типа лица приведет к удалению всех удостоверяющих "
                         "документов.\r\nИзменить тип лица?"_s,
                         this);
}

void TfrmPersonRegDocs::LoadFromDataSet(TDataSet &source)
{
    // The source must not be this list's own dataset, because the rows are deleted before the
    // source is read. If the list's dataset is missing or closed, nothing happens.
    TDataSet *rows = DataSet();
    if (!rows || !rows->Active())
        return;
    DeleteAllRows();
    for (source.First(); !source.Eof(); source.Next()) {
        rows->Append();
        // The order matters: CopyRecord brings the source's values along, so the parents' keys,
        // the row's own key and the person type are written after it and before Post. Swapped, the
        // copy could put the source's keys back.
        CopyRecord(*rows, source);
        FillLinkedKeys();
        if (TField *key = rows->FindField(u"person_reg_doc_id"_s))
            key->SetValue(GetCounterList(DU()->Connection()).NextId(u"person_reg_doc_id"_s));
        if (TField *type = rows->FindField(u"person_type"_s))
            type->SetValue(m_personType);
        rows->Post();
        // Set for each copied row, so an empty source does not raise the flag here.
        m_modified = true;
    }
    UpdateAddButton();
}

void TfrmPersonRegDocs::UpdateData()
{
    TDataSet *rows = DataSet();
    // A row that is merely being browsed is left alone; this method does not start an edit on its
    // own. Further down, an equal value is not rewritten, so an unchanged row stays untouched.
    if (!rows || (rows->State() != TDataSetState::Edit && rows->State() != TDataSetState::Insert))
        return;
    TField *type = rows->FindField(u"person_type"_s);
    if (type && type->AsString() != m_personType && EnsureEditState(*rows))
        type->SetValue(m_personType);
}

void TfrmPersonRegDocs::InitNewRow()
{
    if (TField *type = DataSet()->FindField(u"person_type"_s))
        type->SetValue(m_personType);
}

void TfrmPersonRegDocs::ListChanged()
{
    UpdateData();
}

void TfrmPersonRegDocs::SetupItemForm(TfrmDirectoryItemBase &form)
{
    // The cast holds because SetDataSet registers TfrmPersonRegDoc as the item class; another
    // class set later would break it. The list also needs a valid kind by now, as SetPersonKind
    // throws on an empty one.
    auto &document = static_cast<TfrmPersonRegDoc &>(form);
    document.SetPersonKind(m_personKind);
    document.SetMode(m_mode);
}

bool TfrmPersonRegDocs::CheckRow()
{
    const TField *type = DataSet()->FindField(u"doc_type"_s);
    // Tallies the types while the rows are being validated, so that CheckData can judge the list
    // as a whole without a second pass. A dataset without doc_type counts its rows under an empty
    // key.
    ++m_typeCounts[type ? type->AsString() : QString()];
    return TfrmCustomList::CheckRow();
}

bool TfrmPersonRegDocs::CheckData()
{
    TDataSet *rows = DataSet();
    // Without an open dataset there is nothing to validate, and the row counts are not checked
    // either.
    if (!rows || !rows->Active())
        return true;
    // An existing hidden editor means the caller has begun the run and will end it. Otherwise the
    // run is begun here, ahead of the base's CheckData, so that the editor can be given its mode
    // and kind before any row is checked.
    const bool ownRun = !CheckForm();
    if (ownRun)
        BeginRowChecks();
    // The guard ends a run begun here on each way out, exceptions included.
    const auto end = qScopeGuard([this, ownRun] {
        if (ownRun)
            EndRowChecks();
    });
    auto &form = static_cast<TfrmPersonRegDoc &>(*CheckForm());
    form.SetMode(m_mode);
    // The checks are rebuilt only when the editor's kind differs from the list's. SetPersonKind
    // has to precede SetupChecks, which picks the type edit and dictionary by kind.
    if (form.GetPersonKindCode() != m_personKind) {
        form.GetChecks().Clear();
        form.SetPersonKind(m_personKind);
        form.SetupChecks(rows);
    }
    // The base's CheckData fills the counts through CheckRow, so they are emptied before it and
    // read after it.
    m_typeCounts.clear();
    const bool result = TfrmCustomList::CheckData();
    TOrderSyntaxChecker &checker = SyntaxChecker();
    // Exactly one of the two types must occur: a list with only "STIC" gets the first error, one
    // with both "OGRN" and "REGN" the second. These errors go to the checker and do not change the
    // returned result. The kind is not tested here, so the flag's owner decides when the rule
    // applies.
    if (CheckForOGRN) {
        const bool ogrn = m_typeCounts.contains(u"OGRN"_s);
        const bool regn = m_typeCounts.contains(u"REGN"_s);
        if (!ogrn && !regn)
            checker.AddError(lvError,
                             u"Необходимо указать документ о присвоении ОГРН с типом OGRN или "
                             "REGN"_s,
                             grid(), -1);
        else if (ogrn && regn)
            checker.AddError(lvError,
                             u"Указано одновременно два документа о присвоении ОГРН как с типом "
                             "OGRN, так и REGN"_s,
                             grid(), -1);
    }
    // Repeats are judged even when CheckForOGRN is off. Two "OGRN" rows pass the block above,
    // which looks only at presence, and are reported here; types other than these three may
    // repeat.
    for (auto it = m_typeCounts.cbegin(); it != m_typeCounts.cend(); ++it) {
        if (it.value() > 1 &&
            (it.key() == u"OGRN"_s || it.key() == u"REGN"_s || it.key() == u"STIC"_s))
            checker.AddError(lvError, u"Указано несколько документов с типом "_s + it.key(),
                             grid(), -1);
    }
    return result;
}

// The type's name from the dictionary; the row's own name where the dictionary leaves the name
// to the row, or where it does not know the type.
QString TfrmPersonRegDocs::typeNameText(const TDataSet &dataSet, int row)
{
    if (!m_typeNamesRead) {
        // Set before the query runs, so a failing query is not repeated for each cell drawn. Both
        // dictionaries are read at once, so a change of kind needs no new read.
        m_typeNamesRead = true;
        TQuerySlot slot;
        TQVTQuery &names = slot.Open(
            u"SELECT partad_dict_id, partad_code, display_value, fixed_name FROM v_partad_dicts "
            "where partad_dict_id in ('LEGL', 'INDV') order by display_order "_s);
        for (names.First(); !names.Eof(); names.Next()) {
            const bool individual = names.FieldByName(u"partad_dict_id"_s)
                                        .AsString()
                                        .compare(u"INDV"_s, Qt::CaseInsensitive) == 0;
            const QString name = names.FieldByName(u"display_value"_s).AsString();
            // The kind is part of the key because the same code may occur in both dictionaries. If
            // a key comes twice, the later row in display order replaces the earlier one.
            m_typeNames.insert((individual ? u"INDV~"_s : u"LEGL~"_s) +
                                   names.FieldByName(u"partad_code"_s).AsString(),
                               names.FieldByName(u"fixed_name"_s).AsString() == u"N"_s
                                   ? u'~' + name
                                   : name);
        }
    }
    // Reads from the row being drawn, which need not be the current one; a missing field gives an
    // empty text.
    const auto text = [&dataSet, row](const QString &field) {
        const TField *found = dataSet.FindField(field);
        return found ? dataSet.RowValue(row, found->Index()).toString() : QString();
    };
    const QString own = text(u"doc_type_name"_s);
    // With no kind set the key starts with "~" and matches no entry, so the row's own name is
    // shown.
    const auto found = m_typeNames.constFind(m_personKind + u'~' + text(u"doc_type"_s));
    if (found == m_typeNames.constEnd())
        return own;
    // For an entry "~Other", a row naming its document "Permit" shows "Permit", and a row without
    // a name shows "Other" with the mark cut off. An unmarked entry wins over whatever the row
    // holds.
    if (found->startsWith(u'~'))
        return own.isEmpty() ? found->mid(1) : own;
    return *found;
}

} // namespace tarn

/*
 * Shows and edits one party: its depo_party_dtls row, its INN and OKPO rows in depo_id, and at
 * most one document in the dataset of its kind. Setup opens these datasets under m_loading, which
 * keeps its own field changes from counting as the user's. Later edits, directory lookups and the
 * document dialog change only the datasets and controls, and applyPanelRule and updateButtons
 * bring the display into line. SaveParty writes the identifiers and documents first, because the
 * party row holds the document keys, then the party row, and last the links from party to
 * identifiers.
 */
#include "rzq_party_frame.h"

#include "rzq_db.h"
#include "rzq_document_edit.h"
#include "rzq_identifier_row.h"
#include "ui_rzq_party_frame.h"

#include <documents/manager/stored_statement.h>
#include <foundation/data/field.h>
#include <foundation/data/qvt_query.h>
#include <foundation/dm/data_module.h>
#include <foundation/services/message_service.h>
#include <foundation/widgets/data/field_binder.h>
#include <orders/pages/order_page_lookups.h>
#include <ui/checks/order_syntax_checker.h>
#include <ui/code_edit/code_edit.h>
#include <ui/controls/collapsible_header.h>

#include <QFontMetrics>
#include <QHeaderView>
#include <QSignalBlocker>
#include <QStyle>
#include <QTableWidget>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

static const QString kPartyTable = u"depo_party_dtls"_s;
static const QString kLeglTable = u"depo_entity_reg_dtls"_s;
static const QString kIndvTable = u"depo_individual_document"_s;
static const QString kLegal = u"LEGL"_s;
static const QString kIndividual = u"INDV"_s;
static const QString kInnIssuer = u"TXID"_s;
static const QString kOkpoIssuer = u"OKPO"_s;

// A document dataset holds a document: a stored row or one being added.
static bool holdsDocument(const TDataSet &documents)
{
    return !documents.IsEmpty() || documents.State() == TDataSetState::Insert;
}

// Cancels a document still being added, deletes a loaded one and does nothing when there is none.
// The database row of a loaded one goes in SaveParty, which finds its remembered key no longer
// held.
static void dropDocument(TDataSet &documents)
{
    if (documents.State() == TDataSetState::Insert)
        documents.Cancel();
    else if (!documents.IsEmpty())
        documents.Delete();
}

// The grid of a document dataset: its one row, in the columns given.
static void showDocument(QTableWidget &grid, const TDataSet &documents, const QStringList &fields,
                         const std::function<QString(const QString &code)> &typeName)
{
    grid.setRowCount(holdsDocument(documents) ? 1 : 0);
    if (!holdsDocument(documents))
        return;
    for (int column = 0; column < fields.size(); ++column) {
        const TField &field = documents.FieldByName(fields.at(column));
        QString text = field.AsString();
        if (fields.at(column) == u"narrative"_s) {
            const QString fixed = typeName(documents.FieldByName(u"doc_type_code"_s).AsString());
            if (!fixed.isNull())
                text = fixed;
        } else if (field.Value().typeId() == QMetaType::QDateTime ||
                   field.Value().typeId() == QMetaType::QDate) {
            text = field.Value().toDate().toString(u"dd.MM.yyyy"_s);
        }
        auto *item = new QTableWidgetItem(text);
        item->setToolTip(text); // the long names may be elided in their columns
        grid.setItem(0, column, item);
    }
}

namespace {

// The widest line of text broken at the space that makes its two lines most even.
int twoLineWidth(const QFontMetrics &metrics, const QString &text)
{
    // Starts from the whole text on one line, then tries each space as the break and keeps the
    // smallest of the wider halves. With 10 pixels a character, "aa bbb cccc" is 110 wide; broken
    // at the first space it needs 80, at the second 60, so the answer is 60. A text without spaces
    // keeps its full width.
    int widest = metrics.horizontalAdvance(text);
    for (qsizetype space = text.indexOf(u' '); space >= 0; space = text.indexOf(u' ', space + 1))
        widest = std::min(widest, std::max(metrics.horizontalAdvance(text.left(space)),
                                           metrics.horizontalAdvance(text.mid(space + 1))));
    return widest;
}

// The document grids' long captions fit whole on two lines: each column is as wide as its
// caption needs so, the number's as wide as a registration number too; the document's name
// takes the rest. Longer texts are elided (their tool tips hold them whole).
void fitCaptionsInTwoLines(QTableWidget &grid)
{
    // These numbers follow the field order that updateButtons passes to showDocument, narrative
    // second and the document number third; a reordering there must be matched here.
    const int nameColumn = 1;
    const int numberColumn = 2;
    grid.setWordWrap(false);
    QHeaderView &header = *grid.horizontalHeader();
    header.setDefaultAlignment(Qt::Alignment::fromInt(Qt::AlignCenter | Qt::TextWordWrap));
    header.setStretchLastSection(false);
    const QFontMetrics metrics = header.fontMetrics();
    const int margins = 2 * header.style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, &header);
    for (int column = 0; column < grid.columnCount(); ++column) {
        const QTableWidgetItem *caption = grid.horizontalHeaderItem(column);
        const int needed = twoLineWidth(metrics, caption ? caption->text() : QString()) + margins;
        const int number = column == numberColumn ? metrics.horizontalAdvance(u"0"_s) * 15 : 0;
        grid.setColumnWidth(column, std::max(needed + 4, number));
    }
    header.setSectionResizeMode(nameColumn, QHeaderView::Stretch);
    header.setMinimumHeight(2 * metrics.height() + margins);
}

} // namespace

TPartyDtlsFrame::TPartyDtlsFrame(QWidget *parent)
    : TFrameBaseTypeF(parent)
    , ui(std::make_unique<Ui::TPartyDtlsFrame>())
    , tbl(std::make_unique<TQVTQuery>())
    , m_inn(std::make_unique<TRZQIdentifierRow>())
    , m_okpo(std::make_unique<TRZQIdentifierRow>())
    , m_legl(std::make_unique<TQVTQuery>())
    , m_indv(std::make_unique<TQVTQuery>())
{
    ui->setupUi(this);
    ui->pnlHideShow->SetContent(ui->_hide_panel);
    connect(ui->pnlHideShow, &TCollapsibleHeader::Toggled, this, [this] { pnlHideShowClick(); });
    SetupCodeLookup(*ui->_person_code, u"select * from contragents order by person_code"_s,
                    u"person_code"_s, u"short_name"_s, u"Контрагенты в реестрах/ депозитариях"_s);
    ui->_person_code->SetNameNotFoundStr(u"Значение в справочнике не найдено"_s);
    ui->_person_code->SetFastFind(true);
    ui->_person_code->setMaxLength(35);
    ui->_inn->setMaxLength(13);
    ui->_ogrn->setMaxLength(13);
    ui->_okpo->setMaxLength(10);
    for (TQVTQuery *documents : {tbl.get(), m_legl.get(), m_indv.get()})
        documents->SetCachedUpdates(true);
    ds().BindControl(ui->_person_code, u"person_code"_s);
    ds().Bind(ui->_person_name, u"name"_s);
    ds().Bind(ui->_ogrn, u"ogrn"_s);
    // Counts as a user change only outside m_loading; code that fills fields on its own must raise
    // that flag first.
    connect(tbl.get(), &TDataSet::fieldChanged, this, [this] {
        if (!m_loading)
            m_modified = true;
    });
    connect(ui->_person_code, &TCustomCodeEdit::codeChanged, this,
            [this](TChangeCircumstances how) {
                _person_codeCodeChange(how == TChangeCircumstances::ccDueToFastFind);
            });
    // Qt emits clicked for a user's press but not for setChecked, so setting the radios from the
    // row does not come back here as a change of kind.
    connect(ui->_legal, &QRadioButton::clicked, this, [this] { _individual_or_entityClick(true); });
    connect(ui->_individual, &QRadioButton::clicked, this,
            [this] { _individual_or_entityClick(false); });
    connect(ui->_resident, &QRadioButton::clicked, this,
            [this] { setField(u"resident_indicator"_s, u"Yes"_s); });
    connect(ui->_nonresident, &QRadioButton::clicked, this,
            [this] { setField(u"resident_indicator"_s, u"No "_s); });
    for (QPushButton *add : {ui->_legl_doc_add, ui->_indv_doc_add})
        connect(add, &QPushButton::clicked, this, &TPartyDtlsFrame::AddDocumentClick);
    for (QPushButton *edit : {ui->_legl_doc_upd, ui->_indv_doc_upd})
        connect(edit, &QPushButton::clicked, this, &TPartyDtlsFrame::DocumentEditClick);
    for (QPushButton *remove : {ui->_legl_doc_del, ui->_indv_doc_del})
        connect(remove, &QPushButton::clicked, this, &TPartyDtlsFrame::DocumentDeleteClick);
    for (QTableWidget *grid : {ui->_legl_grid, ui->_Indv_grid}) {
        fitCaptionsInTwoLines(*grid);
        connect(grid, &QTableWidget::cellDoubleClicked, this, [this] {
            if ((IsLegal() ? ui->_legl_doc_upd : ui->_indv_doc_upd)->isEnabled())
                DocumentEditClick();
        });
    }
    loadKinds();
}

TPartyDtlsFrame::~TPartyDtlsFrame() = default;

void TPartyDtlsFrame::loadKinds()
{
    TQuerySlot slot;
    TQVTQuery &kinds = slot.Open(
        u"select partad_dict_id, partad_code, display_value, fixed_name from v_partad_dicts "
        "where partad_dict_id in ('LEGL', 'INDV') order by display_order"_s,
        {});
    for (kinds.First(); !kinds.Eof(); kinds.Next()) {
        // The dictionary id prefixes the code, so the same code may occur in both dictionaries:
        // LEGL with OGRN is kept as "LEGL~OGRN". documentName builds the same key.
        const QString prefix = kinds.GetStr(u"partad_dict_id"_s) == kIndividual ? kIndividual
                                                                                : kLegal;
        m_kinds.insert(prefix + u'~' + kinds.GetStr(u"partad_code"_s),
                       kinds.GetStr(u"display_value"_s));
    }
}

// Gives a null string for the types whose name is typed, which tells showDocument to keep the
// row's narrative. The OTHR test ignores case; the individual's two codes are matched exactly.
QString TPartyDtlsFrame::documentName(const QString &prefix, const QString &code) const
{
    const bool typed = prefix == kLegal ? code.compare(u"OTHR"_s, Qt::CaseInsensitive) == 0
                                        : code == u"00"_s || code == u"91"_s;
    return typed ? QString() : m_kinds.value(prefix + u'~' + code, u""_s);
}

void TPartyDtlsFrame::SetUpOnPage(const TRZQFramePlace &place, const QVariant &key)
{
    Setup(place.DC, place.TranzitDocId, place.HeightChanged, place.ReadOnly, key);
}

void TPartyDtlsFrame::Setup(const QString &dc, int tranzitDocId, TRZQHeightChanged heightChanged,
                            bool readOnly, const QVariant &partyKey)
{
    Q_UNUSED(tranzitDocId);
    m_heightChanged = std::move(heightChanged);
    m_readOnly = readOnly;
    ui->pnlHideShow->SetOpen(false);
    // Stays raised until the radios and panels are set: field changes made here must not mark the
    // party modified, and applyPanelRule must not clear the OKPO and OGRN of a stored individual.
    m_loading = true;
    m_partyKey = partyKey;
    m_dc = dc;
    OpenRZQTable(*tbl, kPartyTable, partyKey, readOnly, true);
    if (tbl->State() == TDataSetState::Insert)
        tbl->FieldByName(u"individual_or_entity"_s).SetValue(kLegal);
    const QVariant stored = VarToSQLInteger(partyKey);
    for (const auto &[row, issuer, edit] :
         {std::tuple{m_inn.get(), kInnIssuer, ui->_inn}, std::tuple{m_okpo.get(), kOkpoIssuer, ui->_okpo}}) {
        // Finds the party's identifier of this issuer through the link table. When the key is
        // null, as for a new party, Open starts an editable row anew with the issuer.
        const QVariant key = GetSQLValueFmt(
            u"select d_id.pk from depo_id d_id where d_id.pk in (select pdi.id from "
            "depo_party_dtls_id pdi where pdi.party_dtls = :party) and d_id.issuer = :issuer"_s,
            {{u"party"_s, stored}, {u"issuer"_s, issuer}});
        row->Open(key, readOnly, issuer);
        edit->setText(row->LoadedId());
        edit->setReadOnly(readOnly);
    }
    m_lastPersonCode = tbl->IsEmpty() && tbl->State() != TDataSetState::Insert
                           ? QString()
                           : tbl->FieldByName(u"person_code"_s).AsString();
    openDocuments();
    if (!readOnly && tbl->State() == TDataSetState::Browse)
        tbl->Edit();
    SetDataSet(tbl.get());
    setResidentRadio();
    setKindRadio(IsLegal());
    for (QWidget *choice : {static_cast<QWidget *>(ui->_legal), static_cast<QWidget *>(ui->_individual),
                            static_cast<QWidget *>(ui->_resident),
                            static_cast<QWidget *>(ui->_nonresident)})
        choice->setEnabled(!readOnly);
    applyPanelRule();
    m_modified = false;
    m_loading = false;
    m_heightBefore = sizeHint().height();
}

// Opens both kinds' datasets by the keys in the party row and remembers those keys, which
// SaveParty compares with what the frame still holds. A new party has null keys, and its datasets
// must stay without a row, because holdsDocument counts one in Insert as a document.
void TPartyDtlsFrame::openDocuments()
{
    const bool stored = !tbl->IsEmpty() && tbl->State() != TDataSetState::Insert;
    m_leglKey = stored ? VarToSQLInteger(tbl->FieldByName(u"entity_reg_dtls"_s).Value()) : QVariant();
    m_indvKey = stored ? VarToSQLInteger(tbl->FieldByName(u"individual_document"_s).Value())
                       : QVariant();
    OpenRZQTable(*m_legl, kLeglTable, m_leglKey, m_readOnly, false);
    OpenRZQTable(*m_indv, kIndvTable, m_indvKey, m_readOnly, false);
}

// Anything but INDV counts as legal, an empty field included, so the legal panel is the fallback.
bool TPartyDtlsFrame::IsLegal() const
{
    return tbl->FieldByName(u"individual_or_entity"_s).AsString() != kIndividual;
}

QString TPartyDtlsFrame::PersonCode() const
{
    return ui->_person_code->text().trimmed();
}

QLabel *TPartyDtlsFrame::Caption() const
{
    return ui->_Caption;
}

TCollapsibleHeader *TPartyDtlsFrame::Header() const
{
    return ui->pnlHideShow;
}

bool TPartyDtlsFrame::IsOpen() const
{
    return ui->pnlHideShow->IsOpen();
}

// Does nothing unless the party row is being edited, so callers need not test for a read-only
// frame themselves.
void TPartyDtlsFrame::setField(const QString &name, const QVariant &value)
{
    if (IsEditingRow(*tbl))
        tbl->FieldByName(name).SetValue(value);
}

void TPartyDtlsFrame::setKindRadio(bool legal)
{
    const QSignalBlocker legalBlocker(ui->_legal);
    const QSignalBlocker individualBlocker(ui->_individual);
    (legal ? ui->_legal : ui->_individual)->setChecked(true);
}

void TPartyDtlsFrame::setResidentRadio()
{
    const QString resident = tbl->FieldByName(u"resident_indicator"_s).AsString();
    // An exclusive group refuses to uncheck its checked button, so exclusivity is lifted to show
    // neither choice when the row has no residency, for example after a party with one was shown.
    for (QRadioButton *choice : {ui->_resident, ui->_nonresident})
        choice->setAutoExclusive(false);
    ui->_resident->setChecked(resident == u"Yes"_s);
    ui->_nonresident->setChecked(resident == u"No "_s || resident == u"No"_s);
    for (QRadioButton *choice : {ui->_resident, ui->_nonresident})
        choice->setAutoExclusive(true);
}

void TPartyDtlsFrame::pnlHideShowClick()
{
    ReportHeightChange(this, m_heightBefore, m_heightChanged);
    m_heightBefore = sizeHint().height();
}

void TPartyDtlsFrame::ExpandBlock()
{
    TFrameBaseTypeF::ExpandBlock();
    if (!ui->pnlHideShow->IsOpen())
        ui->pnlHideShow->Click();
}

void TPartyDtlsFrame::SetBlockState(quint8 state)
{
    TFrameBaseTypeF::SetBlockState(state);
    ui->pnlHideShow->SetBlocked(state == 2);
    ui->_unhide_panel->setEnabled(state != 2);
    ui->_hide_panel->setEnabled(state != 2);
}

bool TPartyDtlsFrame::IsBlockEmpty() const
{
    if (!tbl->IsEmpty() || tbl->State() == TDataSetState::Insert) {
        for (int i = 0; i < tbl->FieldCount(); ++i) {
            // The key and the kind do not count: a new party already has LEGL from Setup, so it is
            // empty until something else is filled.
            const TField &field = *tbl->Field(i);
            if (field.FieldName().compare(u"individual_or_entity"_s, Qt::CaseInsensitive) != 0 &&
                field.FieldName().compare(u"pk"_s, Qt::CaseInsensitive) != 0 && !field.IsNull() &&
                !field.AsString().isEmpty())
                return false;
        }
    }
    return ui->_inn->text().trimmed().isEmpty() && ui->_okpo->text().trimmed().isEmpty() &&
           !holdsDocument(*m_legl) && !holdsDocument(*m_indv);
}

bool TPartyDtlsFrame::IsModified() const
{
    // Must come before m_modified is read: text still in the bound controls reaches the row here,
    // and fieldChanged then raises the flag. The INN and OKPO edits are not bound, so they are
    // compared with the loaded texts.
    ds().UpdateRecord();
    return m_modified || TextChanged(ui->_inn->text(), m_inn->LoadedId()) ||
           TextChanged(ui->_okpo->text(), m_okpo->LoadedId()) || m_legl->Modified() ||
           m_indv->Modified();
}

bool TPartyDtlsFrame::CheckData()
{
    // Errors already in the checker are left as they are; those added from this index on are moved
    // to the grid of the party's kind, as the dialog that made the checks is not shown.
    const int from = SyntaxChecker().Results().Count();
    const bool legal = IsLegal();
    const bool passed = CheckPartyDocument(*m_legl, *m_indv, legal);
    SyntaxChecker().RebindErrors(from, legal ? ui->_legl_grid : ui->_Indv_grid, 1);
    return passed;
}

void TPartyDtlsFrame::_person_codeCodeChange(bool dueToFastFind)
{
    if (!dueToFastFind || m_loading || m_readOnly)
        return;
    const QString code = ui->_person_code->text().trimmed();
    // With name, INN and OKPO all blank the directory is used without asking. Otherwise the user
    // is asked, and the warning about lost data is added only when the row is being edited and
    // something was modified.
    bool take = ui->_person_name->toPlainText().trimmed().isEmpty() &&
                ui->_inn->text().trimmed().isEmpty() && ui->_okpo->text().trimmed().isEmpty();
    if (!take) {
        const QString lost = IsModified() && IsEditingRow(*tbl)
                                 ? u"При выборе реквизитов из справочника данные, введенные "
                                   "вручную, не сохраняются.\r\n"_s
                                 : QString();
        take = LogYesNoMsg(lost + u"Извлечь данные из справочника?"_s, this);
    }
    if (!take) {
        // The flag makes this handler ignore the code being put back and keeps the restored field
        // from counting as a change. If the code was "A1" and the user declined the data of "B2",
        // the row and the edit both return to "A1".
        m_loading = true;
        setField(u"person_code"_s, m_lastPersonCode.isEmpty() ? QVariant() : QVariant(m_lastPersonCode));
        ui->_person_code->setText(m_lastPersonCode);
        m_loading = false;
        return;
    }
    takeFromDirectory(code);
}

void TPartyDtlsFrame::takeFromDirectory(const QString &code)
{
    m_lastPersonCode = code;
    setField(u"person_code"_s, code);
    {
        TQuerySlot slot;
        TQVTQuery &contragent = slot.Open(
            u"select name, c.f_or_p as individual_or_entity, ogrn, inn, okpo from contragents c "
            "where c.person_code = :code"_s,
            {{u"code"_s, code}});
        if (!contragent.IsEmpty()) {
            // The kind is copied before IsLegal is asked below, so the document goes to the
            // dataset of the directory's kind and not of the one shown before. A code without a
            // directory row leaves these fields as they were.
            for (const QString &name : {u"name"_s, u"individual_or_entity"_s, u"ogrn"_s})
                setField(name, contragent.FieldByName(name).Value());
            ui->_inn->setText(contragent.GetStr(u"inn"_s));
            ui->_okpo->setText(contragent.GetStr(u"okpo"_s));
        }
    }
    TQuerySlot slot;
    // The two halves give OGRN documents seq_no 0 and the others 1, so an OGRN sorts first, and
    // the code below uses only the first row: of an OTHR and an OGRN document, the OGRN is taken.
    TQVTQuery &documents = slot.Open(
        u"select doc_type, doc_num, doc_ser, doc_date, org, doc_place, doc_type_name, 0 as seq_no "
        "from contragents c, person_reg_docs prd where c.person_code = :code and "
        "prd.person_type = 'DR' and c.contragent_id = prd.person_id and prd.doc_type = 'OGRN' "
        "union select doc_type, doc_num, doc_ser, doc_date, org, doc_place, doc_type_name, "
        "1 as seq_no from contragents c, person_reg_docs prd where c.person_code = :code and "
        "prd.person_type = 'DR' and c.contragent_id = prd.person_id and prd.doc_type <> 'OGRN' "
        "order by seq_no"_s,
        {{u"code"_s, code}});
    if (documents.IsEmpty()) {
        dropDocument(*m_legl);
        dropDocument(*m_indv);
    } else {
        documents.First();
        const bool legal = IsLegal();
        TDataSet &kept = legal ? *m_legl : *m_indv;
        // A party holds documents of one kind only, so the other dataset is emptied. The kept one
        // reuses the row it has: a stored row keeps its pk, and SaveParty then does not delete it
        // as removed.
        dropDocument(legal ? *m_indv : *m_legl);
        if (kept.IsEmpty() && kept.State() != TDataSetState::Insert)
            kept.Append();
        else if (kept.State() == TDataSetState::Browse)
            kept.Edit();
        const QString type = documents.GetStr(u"doc_type"_s);
        // Only types without a fixed name take the directory's name along; for the rest the
        // narrative is cleared and the grid shows the dictionary's name. The rule must agree with
        // documentName.
        const bool named = legal ? type.toUpper() == u"OTHR"_s : type == u"00"_s || type == u"91"_s;
        const QVariant narrative = named ? documents.FieldByName(u"doc_type_name"_s).Value() : QVariant();
        const auto take = [&](const QString &to, const QString &from) {
            kept.FieldByName(to).SetValue(documents.FieldByName(from).Value());
        };
        kept.FieldByName(u"doc_type_code"_s).SetValue(type);
        kept.FieldByName(u"narrative"_s).SetValue(narrative);
        if (legal) {
            take(u"reg_num"_s, u"doc_num"_s);
            take(u"reg_doc_part"_s, u"doc_ser"_s);
            take(u"date_of_incorporation"_s, u"doc_date"_s);
            take(u"reg_org"_s, u"org"_s);
        } else {
            take(u"doc_num"_s, u"doc_num"_s);
            take(u"doc_ser"_s, u"doc_ser"_s);
            take(u"doc_date"_s, u"doc_date"_s);
            take(u"org"_s, u"org"_s);
            take(u"place"_s, u"doc_place"_s);
        }
    }
    m_modified = true;
    // The flag keeps applyPanelRule from clearing the OKPO and OGRN just read when the directory's
    // party is an individual.
    m_loading = true;
    setKindRadio(IsLegal());
    applyPanelRule();
    m_loading = false;
}

void TPartyDtlsFrame::_individual_or_entityClick(bool legal)
{
    if (m_readOnly || legal == IsLegal())
        return;
    if ((holdsDocument(*m_legl) || holdsDocument(*m_indv)) &&
        !Confirm(u"Изменение типа лица приведет к удалению всех удостоверяющих документов.\r\n"
                 "Изменить тип лица?"_s,
                 this)) {
        // The click has already moved the radio, so a refusal must move it back; neither the row
        // nor the documents have changed yet.
        setKindRadio(!legal);
        return;
    }
    dropDocument(*m_legl);
    dropDocument(*m_indv);
    setField(u"individual_or_entity"_s, legal ? kLegal : kIndividual);
    m_modified = true;
    applyPanelRule();
}

void TPartyDtlsFrame::applyPanelRule()
{
    const bool legal = IsLegal();
    ui->_legl->setVisible(legal);
    ui->_indv->setVisible(!legal);
    ui->_okpo->setEnabled(legal);
    ui->_ogrn->setEnabled(legal);
    // Only a switch made by the user clears these two; while loading, or in a read-only frame, an
    // individual's values stay as they are.
    if (!legal && !m_readOnly && !m_loading) {
        ui->_okpo->clear();
        setField(u"ogrn"_s, QVariant());
    }
    updateButtons();
}

void TPartyDtlsFrame::updateButtons()
{
    showDocument(*ui->_legl_grid, *m_legl,
                 {u"doc_type_code"_s, u"narrative"_s, u"reg_num"_s, u"reg_doc_part"_s,
                  u"date_of_incorporation"_s, u"reg_org"_s},
                 [this](const QString &code) { return documentName(kLegal, code); });
    showDocument(*ui->_Indv_grid, *m_indv,
                 {u"doc_type_code"_s, u"narrative"_s, u"doc_num"_s, u"doc_ser"_s, u"doc_date"_s,
                  u"org"_s},
                 [this](const QString &code) { return documentName(kIndividual, code); });
    const struct
    {
        TDataSet &documents;
        QPushButton *add, *edit, *remove;
    } kinds[] = {{*m_legl, ui->_legl_doc_add, ui->_legl_doc_upd, ui->_legl_doc_del},
                 {*m_indv, ui->_indv_doc_add, ui->_indv_doc_upd, ui->_indv_doc_del}};
    for (const auto &kind : kinds) {
        // At most one document per kind: Add is open only without one, Edit and Delete only with
        // one.
        const bool holds = holdsDocument(kind.documents);
        kind.add->setEnabled(!m_readOnly && !holds);
        kind.edit->setEnabled(!m_readOnly && holds);
        kind.remove->setEnabled(!m_readOnly && holds);
    }
}

void TPartyDtlsFrame::AddDocumentClick()
{
    if (EditPartyDocument(*m_legl, *m_indv, IsLegal(), 0, this))
        m_modified = true;
    updateButtons();
}

void TPartyDtlsFrame::DocumentEditClick()
{
    if (EditPartyDocument(*m_legl, *m_indv, IsLegal(), 1, this))
        m_modified = true;
    updateButtons();
}

void TPartyDtlsFrame::DocumentDeleteClick()
{
    if (EditPartyDocument(*m_legl, *m_indv, IsLegal(), 2, this)) {
        setField(IsLegal() ? u"entity_reg_dtls"_s : u"individual_document"_s, QVariant());
        m_modified = true;
    }
    updateButtons();
}

QVariant TPartyDtlsFrame::SaveParty()
{
    ds().UpdateRecord();
    // A blocked party is saved as an empty one. LEGL is put back after the fields are cleared
    // because the emptiness test further down looks for just that default.
    if (BlockState() == 2 && !m_readOnly) {
        for (int i = 0; i < tbl->FieldCount(); ++i)
            if (tbl->Field(i)->FieldName().compare(u"pk"_s, Qt::CaseInsensitive) != 0)
                setField(tbl->Field(i)->FieldName(), QVariant());
        setField(u"individual_or_entity"_s, kLegal);
        ui->_inn->clear();
        ui->_okpo->clear();
        dropDocument(*m_legl);
        dropDocument(*m_indv);
    }
    // The links and document references of a stored party go first, so that they no longer point
    // at an identifier or document row that is removed below. They are written again from the new
    // keys.
    const QVariant stored = VarToSQLInteger(m_partyKey);
    if (!stored.isNull()) {
        ExecSQLFmt(u"delete from depo_party_dtls_id where party_dtls = :pk"_s, {{u"pk"_s, stored}});
        ExecSQLFmt(u"update depo_party_dtls set individual_document = null, entity_reg_dtls = null "
                   "where pk = :pk"_s,
                   {{u"pk"_s, stored}});
    }
    // An identifier without id loses its issuer too, so that it counts as empty.
    QVariant idKeys[2];
    const std::tuple<TRZQIdentifierRow *, QLineEdit *, QString> ids[] = {
        {m_inn.get(), ui->_inn, kInnIssuer}, {m_okpo.get(), ui->_okpo, kOkpoIssuer}};
    for (int i = 0; i < 2; ++i) {
        const auto &[row, edit, issuer] = ids[i];
        const QString id = edit->text().trimmed();
        if (!m_readOnly) {
            row->SetId(id);
            row->SetIssuer(id.isEmpty() ? QString() : issuer);
        }
        idKeys[i] = row->Save();
    }
    // A document removed from the frame is removed from the database.
    const struct
    {
        TDataSet &documents;
        QVariant &opened;
        const QString &table;
        const char16_t *column;
    } documents[] = {{*m_indv, m_indvKey, kIndvTable, u"individual_document"},
                     {*m_legl, m_leglKey, kLeglTable, u"entity_reg_dtls"}};
    for (const auto &kind : documents) {
        // The opened row is still held only if the dataset has a row that is not being inserted
        // and has the same pk. Say key 12 was opened: after a delete and an add the row is in
        // Insert, so 12 is deleted and the new row is posted with its own key. An empty dataset
        // also means 12 goes.
        const bool holdsOpened = !kind.documents.IsEmpty() &&
                                 kind.documents.State() != TDataSetState::Insert &&
                                 kind.documents.FieldByName(u"pk"_s).Value().toInt() ==
                                     kind.opened.toInt();
        if (!kind.opened.isNull() && !holdsOpened)
            ExecSQLFmt(u"delete from "_s + kind.table + u" where pk = :pk"_s,
                       {{u"pk"_s, kind.opened}});
        const QVariant key = PostRZQRecord(kind.documents, kind.table, TRZQKey::Detail);
        setField(QString::fromUtf16(kind.column), key);
        // The document follows what is stored; a removed one leaves no row behind.
        if (!key.isNull())
            FollowStoredRow(kind.documents, key);
        else if (kind.documents.State() == TDataSetState::Insert)
            kind.documents.Cancel();
        // The reference updates m_indvKey or m_leglKey, so a second save compares with what this
        // one stored. FollowStoredRow is avoided on a null key because it would append a row that
        // holdsDocument takes for a document.
        kind.opened = key;
    }
    // Tests whether LEGL is all the party has: it is cleared, and put back if another field is
    // filled. With only a name typed, LEGL returns; with nothing else, the record is posted empty.
    // An identifier or the kind INDV skips the test and leaves the kind in place.
    if (idKeys[0].isNull() && idKeys[1].isNull() &&
        tbl->FieldByName(u"individual_or_entity"_s).AsString() == kLegal) {
        setField(u"individual_or_entity"_s, QVariant());
        if (!IsRecordEmptyExceptKey(*tbl, u"pk"_s))
            setField(u"individual_or_entity"_s, kLegal);
    }
    m_partyKey = PostRZQRecord(*tbl, kPartyTable, TRZQKey::Detail);
    // On a null key this starts a blank row, which then needs the default kind again, as in Setup.
    FollowStoredRow(*tbl, m_partyKey);
    if (m_partyKey.isNull())
        setField(u"individual_or_entity"_s, kLegal);
    // Cleared after the last setField, whose fieldChanged would raise it again.
    m_modified = false;
    // The links need the party's key, so they come last. The old ones were deleted above, and an
    // empty identifier has a null key and gets none; without a party row nothing is linked.
    if (!m_partyKey.isNull())
        for (const QVariant &idKey : idKeys)
            if (!idKey.isNull())
                ExecSQLFmt(u"insert into depo_party_dtls_id (party_dtls, id) values (:party, :id)"_s,
                           {{u"party"_s, m_partyKey}, {u"id"_s, idKey}});
    return m_partyKey;
}

} // namespace tarn

/*
 * Supplies the editor pages for a corporate action's document, from its title and balances to its
 * registered list and related documents. Pages take the document in Open, resolve it to a
 * corporate action id where they need one, and read database rows through a visitor callback. The
 * notice several pages lean on comes from one shared rule: a stored parameter first, the latest
 * notice otherwise. Two operations replace stored data from an unpacked report package, and both
 * end by asking the editor to reopen the document so that the pages load again.
 */
#include "ol_corpact_pages.h"

#include "ol_errors.h"
#include "ol_selection_entry.h"
#include "ol_shareholder_table.h"
#include "ui_ol_corpact_docs.h"
#include "ui_ol_corpact_list.h"
#include "ui_ol_corpact_reqv.h"
#include "ui_ol_corpact_rest.h"
#include "ui_ol_corpact_unreg.h"

#include <ownerlists/lookups/corp_action_lookups.h>
#include <ownerlists/model/order62_model.h>
#include <ownerlists/register/register_reader.h>

#include <documents/filestore/file_store.h>
#include <documents/manager/doc_numbers.h>
#include <documents/manager/doc_transition_run.h>
#include <documents/manager/document_manager.h>
#include <documents/manager/report_package.h>
#include <documents/services/order_services.h>
#include <documents/store/doc_rows.h>
#include <foundation/core/program_temp_dir.h>
#include <foundation/data/client_dataset.h>
#include <foundation/data/field.h>
#include <foundation/data/qvt_query.h>
#include <foundation/dm/counters.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/transaction.h>
#include <foundation/services/message_service.h>
#include <foundation/settings/param_store.h>
#include <orders/order_editor_factory.h>
#include <platform/core/exceptions.h>
#include <platform/dbf/dbf_reader.h>
#include <ui/checks/check_kind.h>
#include <ui/forms/wait_cursor.h>

#include <QComboBox>
#include <QDir>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// ---- Texts and rules

QString CheckErrorCodeText(const QString &code)
{
    // Codes shorter than three characters get leading zeros: "7" becomes "007" and "45" becomes
    // "045". An empty code stays empty rather than turning into "000", and a longer one is not
    // cut.
    return code.isEmpty() || code.size() >= 3 ? code : code.rightJustified(3, u'0');
}

QString JoinShareholderCodes(const QStringList &codes)
{
    // The set answers whether a code was met, while the list keeps the order of first appearance,
    // so "A", "B", "A" gives "A;B". An empty code is treated like the others and leaves an empty
    // place in the text.
    QStringList taken;
    QSet<QString> seen;
    for (const QString &code : codes) {
        if (seen.contains(code))
            continue;
        seen.insert(code);
        taken << code;
    }
    return taken.join(u';');
}

int CorpActionNoticeDocID(const TfrmBaseOrderView &page, int storedAdviceDocId)
{
    // A stored id counts when it is positive and is not the page's own document. The 0 that
    // storedAdviceDocId returns for a missing or non-numeric parameter falls through to the last
    // notice of the page's document.
    return storedAdviceDocId > 0 && storedAdviceDocId != page.DocID()
               ? storedAdviceDocId
               : GetLastAdviceDocID(page.DocID());
}

namespace {

QString shortDate(const QDateTime &moment)
{
    return moment.isValid() ? moment.toString(u"dd.MM.yyyy"_s) : QString();
}

QString valueDate(const QVariant &value)
{
    const QDateTime moment = value.toDateTime();
    return moment.isValid() && !value.toString().isEmpty() ? shortDate(moment) : QString();
}

// The columns follow their texts, the last one takes the rest: the one setting of the pages'
// grids their layout files cannot hold.
void fitColumnsToTexts(QTableWidget &grid)
{
    grid.horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    grid.horizontalHeader()->setStretchLastSection(true);
}

int addGridRow(QTableWidget &grid, const QStringList &texts)
{
    const int row = grid.rowCount();
    grid.insertRow(row);
    for (int column = 0; column < texts.size() && column < grid.columnCount(); ++column)
        grid.setItem(row, column, new QTableWidgetItem(texts.at(column)));
    return row;
}

// The parameter the title page stores, 0 when none.
int storedAdviceDocId(const TfrmBaseOrderView &page)
{
    return page.Params() ? page.Params()->GetStr(u"AdviceDocID"_s).toInt() : 0;
}

// The editor opens the document again once it has closed, so every page shows what changed.
void reopenInEditor(int docId)
{
    // The document to open next is recorded before the editor is told to close, because closing is
    // what leads to its being opened. With no ruler set nothing is closed here and the request
    // just stays recorded.
    AfterItOpenDoc().SetDocument(docId, false);
    if (const auto &ruler = OrderServices().EditOrderRuler)
        ruler->CloseEditor();
}

// ":p0, :p1 ..." for a list of bound values, the values added to binds.
QString bindList(const QString &prefix, const QVariantList &values, QVariantMap &binds)
{
    // Values 5 and 9 with prefix "d" give ":d0, :d1" and the binds d0 = 5, d1 = 9. Two lists in
    // one statement need different prefixes, or the second would overwrite the binds of the first.
    // An empty list gives an empty text, and "in ()" is not valid SQL, so a list that may be empty
    // has to be tested before the call.
    QStringList names;
    for (qsizetype i = 0; i < values.size(); ++i) {
        const QString name = prefix + QString::number(i);
        names << u':' + name;
        binds.insert(name, values.at(i));
    }
    return names.join(u", "_s);
}

// The file of the folder whose name is name without regard to case; empty when none.
QString findFileIgnoringCase(const QString &folder, const QString &name)
{
    const QStringList files = QDir(folder).entryList(QDir::Files);
    for (const QString &file : files)
        if (file.compare(name, Qt::CaseInsensitive) == 0)
            return QDir(folder).filePath(file);
    return {};
}

// A private folder of the run's temporary folder for one unpacked report, removed with
// everything in it when the object goes.
class TUnpackFolder final
{
public:
    // The comma expression makes the parent folder first: QTemporaryDir creates its own folder in
    // the constructor and fails when the parent does not exist. The run of X is replaced by random
    // characters, so two unpackings at once do not share a folder.
    TUnpackFolder()
        : m_dir((QDir().mkpath(ProgramTempDir()), QDir(ProgramTempDir()).filePath(u"olrep-XXXXXX"_s)))
    {
        if (!m_dir.isValid())
            throw EFileError(u"Не удалось создать временную папку: %1"_s.arg(m_dir.errorString()));
        QDir(m_dir.path()).mkpath(u"files"_s);
    }
    Q_DISABLE_COPY_MOVE(TUnpackFolder)

    // Unpacks the stored package and answers the folder of its files.
    QString Unpack(qint64 fileId)
    {
        UnpackStoredReport(fileId, m_dir.path(), Files());
        return Files();
    }
    QString Files() const { return QDir(m_dir.path()).filePath(u"files"_s); }

private:
    QTemporaryDir m_dir;
};

} // namespace

// ---- Title, format, requisites

TfrmOLCorpActTitle::TfrmOLCorpActTitle(QWidget *parent)
    : TfrmOLAdviceTitle(parent)
{}

TfrmOLCorpActTitle::~TfrmOLCorpActTitle() = default;

void TfrmOLCorpActTitle::Open(int docId)
{
    TfrmOLAdviceTitle::Open(docId);
    QString moment;
    VisitAdviceRows(u"select finish_dat, tfinish_da from ol_corp_actions where doc_id = :d"_s,
                    {{u"d"_s, docId}}, [&moment](const TQVTADOQuery &row) {
                        const QString date = valueDate(row.GetValue(u"finish_dat"_s));
                        const QVariant time = row.GetValue(u"tfinish_da"_s);
                        const QDateTime clock = time.toDateTime();
                        moment = date;
                        // The time is appended to a date, as in "dd.MM.yyyy hh:mm"; a time without
                        // a date is not shown.
                        if (!date.isEmpty() && clock.isValid() && !time.toString().isEmpty())
                            moment += u' ' + clock.toString(u"hh:mm"_s);
                    });
    CaptionFrame().ShowFinishMoment(moment);
}

TfrmOLCorpActFormat::TfrmOLCorpActFormat(QWidget *parent)
    : TfrmOLAdviceFormat(parent)
{}

TfrmOLCorpActFormat::~TfrmOLCorpActFormat() = default;

int TfrmOLCorpActFormat::AdviceDocID() const
{
    return CorpActionNoticeDocID(*this, storedAdviceDocId(*this));
}

TfrmOLCorpActReqv::TfrmOLCorpActReqv(QWidget *parent)
    : TfrmOLAdviceReqv(parent)
    , m_ui(std::make_unique<Ui::TfrmOLCorpActReqv>())
    , m_note(new QLabel(this))
{
    m_ui->setupUi(m_note);
    Body().insertWidget(0, m_note);
}

TfrmOLCorpActReqv::~TfrmOLCorpActReqv() = default;

int TfrmOLCorpActReqv::AdviceDocID() const
{
    return CorpActionNoticeDocID(*this, storedAdviceDocId(*this));
}

void TfrmOLCorpActReqv::Open(int docId)
{
    TfrmOLAdviceReqv::Open(docId);
    m_note->setText(FormatCheckMessage(u"(обновлено на основе уведомления № %s от %s)"_s,
                                       {GetLastAdviceNum(docId),
                                        shortDate(GetLastAdviceDate(docId))}));
}

QString TfrmOLCorpActReqv::NoteText() const
{
    return m_note->text();
}

// ---- Balances

TfrmOLCorpActRest::TfrmOLCorpActRest(QWidget *parent)
    : TfrmOLAdviceRest(parent, u"Актуальные остатки"_s)
    , m_ui(std::make_unique<Ui::TfrmOLCorpActRest>())
    , m_notePanel(new QFrame(this))
{
    m_ui->setupUi(m_notePanel);
    m_note = m_ui->lbReport;
    Body().insertWidget(0, m_notePanel);
    // Rest types 1 and 4 get an extra first column for the mark. The click signal comes from the
    // whole grid, so the column is compared with MarkColumn and a click on another cell changes
    // nothing here.
    for (const auto &[type, caption] : {std::pair{1, u"Сверено"_s}, std::pair{4, u"Обработано"_s}}) {
        QTableWidget &grid = Grid(type);
        grid.insertColumn(0);
        grid.setHorizontalHeaderItem(0, new QTableWidgetItem(caption));
        connect(&grid, &QTableWidget::cellClicked, this, [this, kind = type](int row, int column) {
            if (column == MarkColumn(kind))
                ToggleCompared(kind, row);
        });
    }
}

TfrmOLCorpActRest::~TfrmOLCorpActRest() = default;

int TfrmOLCorpActRest::MarkColumn(int restType) const
{
    return restType == 1 || restType == 4 ? 0 : -1;
}

int TfrmOLCorpActRest::AdviceDocID() const
{
    return CorpActionNoticeDocID(*this, storedAdviceDocId(*this));
}

void TfrmOLCorpActRest::Open(int docId)
{
    // Set before the base Open because ReadRests selects by this id; rows read during that call
    // would otherwise be those of the action opened before.
    m_corpActionId = GetCorpActionIDByDocID(docId);
    TfrmOLAdviceRest::Open(docId);
    const std::optional<TCorpActionReport> report = GetCorpActionReport(m_corpActionId);
    m_notePanel->setVisible(report.has_value());
    if (report) {
        m_note->setText(FormatCheckMessage(u"(обновлено на основе уведомления (отчета) № %s от %s)"_s,
                                           {report->Number, shortDate(report->Date)}));
    } else {
        m_note->clear();
        m_notePanel->setFixedHeight(31);
    }
}

bool TfrmOLCorpActRest::NoteShown() const
{
    // isHidden reports the explicit hide, so the answer holds even while the page itself is not on
    // screen, when isVisible would be false.
    return !m_notePanel->isHidden();
}

QString TfrmOLCorpActRest::NoteText() const
{
    return m_note->text();
}

void TfrmOLCorpActRest::ReadRests(int restType,
                                  const std::function<void(const TQVTADOQuery &row)> &visit)
{
    VisitAdviceRows(u"select * from ol_corp_action_rests where corp_action_id = :id and "
                    "rest_type = :t order by depo_acc_c, security_c, ol_carest_id"_s,
                    {{u"id"_s, m_corpActionId}, {u"t"_s, QString::number(restType)}}, visit);
}

void TfrmOLCorpActRest::RestRowAdded(int restType, int gridRow, const TQVTADOQuery &row)
{
    if (MarkColumn(restType) < 0)
        return;
    // The move below goes from the right so that no text is overwritten: with three columns and
    // texts A and B in 0 and 1, B goes to 2, then A to 1, and 0 is left for the mark. takeItem
    // releases each item from the grid before it is set again.
    QTableWidget &grid = Grid(restType);
    // The grid's captions were made before the mark column came first: the texts move right.
    for (int column = grid.columnCount() - 1; column > 0; --column)
        grid.setItem(gridRow, column, grid.takeItem(gridRow, column - 1));
    auto *mark = new QTableWidgetItem;
    const bool compared = row.GetStr(u"compared"_s).trimmed() == u"Y"_s;
    mark->setCheckState(compared ? Qt::Checked : Qt::Unchecked);
    // Without ItemIsUserCheckable Qt does not flip the box on a click. ToggleCompared derives the
    // new value from the state shown, so a box already flipped would make it write the old value
    // back.
    mark->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    mark->setData(Qt::UserRole, row.GetValue(u"ol_carest_id"_s));
    grid.setItem(gridRow, 0, mark);
    // The warning colour applies to rest type 1 alone. It covers the mark column too, which is
    // already in place, and a cell without an item gets an empty one to carry the colour.
    if (restType == 1 && row.GetStr(u"rest_change"_s).trimmed() == u"Y"_s) {
        for (int column = 0; column < grid.columnCount(); ++column) {
            QTableWidgetItem *item = grid.item(gridRow, column);
            if (!item)
                grid.setItem(gridRow, column, item = new QTableWidgetItem);
            item->setBackground(QColor(255, 0, 0));
            item->setToolTip(u"Уже сверенный остаток изменился в соответствии с принятым "
                             "уведомлением"_s);
        }
    }
}

void TfrmOLCorpActRest::ToggleCompared(int restType, int gridRow)
{
    QTableWidgetItem *mark = Grid(restType).item(gridRow, MarkColumn(restType));
    if (!mark)
        return;
    const int restId = mark->data(Qt::UserRole).toInt();
    // The opposite of the shown state is stored, and rest_change goes back to N in either
    // direction, so a click also removes the reason for the red colour.
    ExecSQLFmt(u"update ol_corp_action_rests set compared = :compared, rest_change = 'N' where "
               "ol_carest_id = :id"_s,
               {{u"compared"_s, mark->checkState() == Qt::Checked ? u"N"_s : u"Y"_s},
                {u"id"_s, restId}});
    Open(DocID());
}

// ---- Registered list

TfrmOLCorpActList::TfrmOLCorpActList(QWidget *parent)
    : TfrmOLAdviceList(parent)
    , m_ui(std::make_unique<Ui::TfrmOLCorpActList>())
{
    auto *list = new QWidget(this);
    m_ui->setupUi(list);
    m_updatePanel = m_ui->pnUpdateRegList;
    m_update = m_ui->btUpdateRegList;
    m_table = m_ui->frmShareholderTable;
    m_errors = m_ui->frmErrors;
    // The caption frame's stretch goes: the list takes the height.
    if (QLayoutItem *stretch = Body().takeAt(Body().count() - 1))
        delete stretch;
    Body().addWidget(list, 1);
    m_updatePanel->hide();
    connect(m_update, &QPushButton::clicked, this, [this] { UpdateRegisteredList(); });
}

TfrmOLCorpActList::~TfrmOLCorpActList()
{
    // The application-wide pointer to the open model is cleared only while it still points to this
    // page's model, so one set later from elsewhere is left alone. This happens before m_model is
    // destroyed, which keeps the pointer from outliving the object.
    if (m_model && OpenOrder62Model() == m_model.get())
        SetOpenOrder62Model(nullptr);
}

int TfrmOLCorpActList::AdviceDocID() const
{
    return CorpActionNoticeDocID(*this, storedAdviceDocId(*this));
}

void TfrmOLCorpActList::Open(int docId)
{
    TfrmOLAdviceList::Open(docId);
    m_corpActionId = GetCorpActionIDByDocID(docId);
    m_errors->CorpActionID = m_corpActionId;
    m_updatePanel->setVisible(IsCorpActionCalcRegList(m_corpActionId));
}

bool TfrmOLCorpActList::UpdatePanelShown() const
{
    return !m_updatePanel->isHidden();
}

void TfrmOLCorpActList::Activate()
{
    TfrmOLAdviceList::Activate();
    // The model is built on the first activation, not in Open, so loading waits until the page is
    // shown; later activations keep the same model. It is made from DocID(), so Open has to come
    // first.
    if (m_model)
        return;
    const TWaitCursor wait;
    m_model = std::make_unique<TDBOrder62>(DocID());
    SetOpenOrder62Model(m_model.get());
    m_table->Setup(
        m_model.get(), true, false, [this] { ShowCurrentClient(); },
        [this] { showErrorsOfCurrent(); });
    m_table->ShowCategory({});
    showErrorsOfCurrent();
}

void TfrmOLCorpActList::showErrorsOfCurrent()
{
    QString code;
    if (TDataSet *shown = m_table->GetDataSet(); shown && shown->Active() && !shown->IsEmpty())
        code = shown->FieldByName(u"shareholder_code"_s).AsString().trimmed();
    m_errors->ShowErrors(code);
}

void TfrmOLCorpActList::ShowCurrentClient()
{
    if (!m_model)
        return;
    const int shareholderId = m_table->GetShareholderID();
    if (shareholderId < 0)
        return;
    // The selection call below gets the model but no client id, so the client is conveyed by
    // making its row current in the shareholders dataset.
    TDataSet &holders = m_model->GetDataSet(TDBOrder62::dsShareholders);
    if (!holders.Locate(u"ol_shareholder_id"_s, shareholderId))
        return;
    SelectClientFromDirectory(this, *m_model, TSelectClientMode::Change, true,
                              u"Данные о клиенте, зарегистрированном в списке"_s);
}

void TfrmOLCorpActList::UpdateRegisteredList()
{
    // The chain runs from the action's reference to its orders, their reports, the newest report
    // in a form that carries the register, that report's stored file, and finally the loader. A
    // missing link stops it with a message before the loader is called.
    if (!IsCorpActionCalcRegList(m_corpActionId)) {
        LogMsgBox(u"Список уже загружен"_s, this, MB_OK | MB_ICONWARNING);
        return;
    }
    const TWaitCursor wait;
    const QString reference = GetCorpActionReference(m_corpActionId);
    const QList<int> reports =
        GetCorpActionReportDocIDs(GetOrder62DocIDs(reference), reference);
    if (reports.isEmpty())
        throw EInfoException(u"Не найден отчет с зарегистрированным списком."_s);
    QVariantMap binds;
    QVariantList docIds;
    for (const int id : reports)
        docIds << id;
    QVariantList forms;
    for (const QString &form : TReportWithXmlRegister::FormList())
        forms << form;
    // With reports 11 and 12 and a single form the condition reads doc_id in (:d0, :d1) and
    // out_form in (:f0). The highest report_id is taken as the newest. max over no rows yields
    // null rather than no row, hence the null test below.
    const QString sql = u"select max(report_id) from reports where doc_id in ("_s +
                        bindList(u"d"_s, docIds, binds) + u") and out_form in ("_s +
                        bindList(u"f"_s, forms, binds) + u")"_s;
    const QVariant reportId = GetSQLValueFmt(sql, binds);
    if (reportId.isNull() || reportId.toString().isEmpty())
        throw EInfoException(u"Не найден отчет с зарегистрированным списком."_s);
    const QVariant fileId = GetSQLValueFmt(
        u"select f.file_id from (reports rp left join doc_file df on rp.doc_id = df.doc_id) "
        "left join files f on df.file_id = f.file_id where rp.report_id = :id"_s,
        {{u"id"_s, reportId.toLongLong()}});
    if (fileId.isNull() || fileId.toString().isEmpty())
        throw EInfoException(u"Не найден файл отчета с зарегистрированным списком."_s);
    {
        // The inner block ends the folder's life, and so removes the unpacked files, before the
        // editor is asked to close.
        TUnpackFolder folder;
        TReestrOfShareholderReader::LoadShareholdersRegister(folder.Unpack(fileId.toLongLong()),
                                                              reference);
    }
    reopenInEditor(DocID());
}

// ---- Documents of the corporate action

TfrmOLCorpActDocs::TfrmOLCorpActDocs(QWidget *parent)
    : TfrmBaseOrderView(parent)
    , m_ui(std::make_unique<Ui::TfrmOLCorpActDocs>())
{
    m_ui->setupUi(RzPanel1());
    m_grid = m_ui->grDocs;
    fitColumnsToTexts(*m_grid);
    SetCaption(u"Документы по КД"_s);
    connect(m_ui->btOpen, &QToolButton::clicked, this, [this] { OpenCurrent(); });
    connect(m_ui->btPrint, &QToolButton::clicked, this, [this] { PrintCurrent(false); });
    connect(m_ui->btPreview, &QToolButton::clicked, this, [this] { PrintCurrent(true); });
    connect(m_ui->btFixRests, &QToolButton::clicked, this, [this] { FixRests(); });
    connect(m_grid, &QTableWidget::cellDoubleClicked, this, [this] { OpenCurrent(); });
}

TfrmOLCorpActDocs::~TfrmOLCorpActDocs() = default;

void TfrmOLCorpActDocs::Open(int docId)
{
    SetDocID(docId);
    m_corpActionId = GetCorpActionIDByDocID(docId);
    reload();
    ClearModified();
}

void TfrmOLCorpActDocs::Activate()
{
    TfrmBaseOrderView::Activate();
    // A positive CorpActionID parameter takes precedence over the id found from the document.
    // Nothing is reloaded when both agree, so returning to the page keeps the selected row.
    const int stored = Params() ? Params()->GetStr(u"CorpActionID"_s).toInt() : 0;
    if (stored > 0 && stored != m_corpActionId) {
        m_corpActionId = stored;
        reload();
    }
}

void TfrmOLCorpActDocs::reload()
{
    // Grid row n, m_docIds[n] and m_docTypes[n] describe the same document: the three are cleared
    // together here and filled together below. Sorting the grid or inserting a row elsewhere would
    // break that pairing.
    m_grid->setRowCount(0);
    m_docIds.clear();
    m_docTypes.clear();
    if (m_corpActionId <= 0)
        return;
    const QString reference = GetCorpActionReference(m_corpActionId);
    const QList<int> orders = GetOrder62DocIDs(reference);
    const QList<int> reports = GetCorpActionReportDocIDs(orders, reference);
    // The two queries name some columns differently, order_t_id against order_type_id for example,
    // and report tells which set to read. An empty list is turned away first because "in ()" is
    // not valid SQL.
    auto show = [this](const QString &sql, const QList<int> &ids, bool report) {
        if (ids.isEmpty())
            return;
        QVariantMap binds;
        QVariantList values;
        for (const int id : ids)
            values << id;
        VisitAdviceRows(sql.arg(bindList(u"d"_s, values, binds)), binds,
                        [this, report](const TQVTADOQuery &row) {
                            const QString number = row.GetStr(u"contr_d_id"_s);
                            const QString outgoing =
                                number.isEmpty() ? QString()
                                                 : FormatCheckMessage(u"%s от %s"_s,
                                                                      {number, valueDate(row.GetValue(u"createdate"_s))});
                            addGridRow(*m_grid,
                                       {row.GetStr(u"type_name"_s), row.GetStr(u"status_name"_s),
                                        valueDate(row.GetValue(u"reg_date"_s)),
                                        row.GetStr(u"reg_no"_s), outgoing,
                                        report ? row.GetStr(u"order_t_id"_s) : row.GetStr(u"order_type_id"_s),
                                        report ? row.GetStr(u"order_t_n"_s) : row.GetStr(u"order_name"_s),
                                        report ? row.GetStr(u"out_form"_s) : QString(),
                                        row.GetStr(u"keep_name"_s)});
                            m_docIds << row.GetValue(u"doc_id"_s).toInt();
                            m_docTypes << row.GetStr(u"doc_type"_s);
                        });
    };
    // Reports come first, with registration data from the reports table and the outgoing number
    // from the order they belong to. The left joins keep a document in the list when one of these
    // rows is missing.
    show(u"select d.doc_id, d.doc_type, t.description as type_name, s.description as "
         "status_name, k.description as keep_name, r.order_reg_date_sgd as reg_date, "
         "r.order_reg_no_sgd as reg_no, o.contr_d_id, o.createdate, r.order_t_id, r.order_t_n, "
         "r.out_form from documents d left join reports r on r.doc_id = d.doc_id left join "
         "orders o on o.doc_id = r.order_doc_id left join doc_types t on t.doc_type = d.doc_type "
         "left join doc_status s on s.doc_status = d.doc_status left join doc_keep_status k on "
         "k.keep_status = d.keep_status where d.doc_id in (%1) order by d.doc_id"_s,
         reports, true);
    show(u"select d.doc_id, d.doc_type, t.description as type_name, s.description as "
         "status_name, k.description as keep_name, o.reg_dt as reg_date, o.reg_n as reg_no, o.contr_d_id, "
         "o.createdate, od.order_type_id, c.order_name from documents d left join orders o on "
         "o.doc_id = d.doc_id left join order_descriptors od on od.order_desc_id = "
         "o.order_desc_id left join order_codes c on c.order_type_id = od.order_type_id left "
         "join doc_types t on t.doc_type = d.doc_type left join doc_status s on s.doc_status = "
         "d.doc_status left join doc_keep_status k on k.keep_status = d.keep_status where "
         "d.doc_id in (%1) order by d.doc_id"_s,
         orders, false);
    if (m_grid->rowCount() > 0)
        m_grid->selectRow(0);
}

int TfrmOLCorpActDocs::CurrentDocID() const
{
    const int row = m_grid->currentRow();
    // 0 stands for no current document. A positive id also proves that the current row is a valid
    // index into m_docTypes, which OpenCurrent and FixRests use right after testing it.
    return row >= 0 && row < m_docIds.size() ? m_docIds.at(row) : 0;
}

bool TfrmOLCorpActDocs::SelectDocument(int docId)
{
    const qsizetype row = m_docIds.indexOf(docId);
    if (row < 0)
        return false;
    m_grid->selectRow(int(row));
    return true;
}

void TfrmOLCorpActDocs::OpenCurrent()
{
    const int docId = CurrentDocID();
    if (docId <= 0)
        return;
    // A report goes to the document manager without the editor being closed here. Another type is
    // opened by closing the current document, so the user is asked first.
    if (m_docTypes.at(m_grid->currentRow()) == u"REPORT"_s) {
        DocumentManager().OpenReport(docId, true, false, nullptr);
        return;
    }
    if (!LogYesNoMsg(u"Текущий документ будет закрыт. Продолжить?"_s, this))
        return;
    reopenInEditor(docId);
}

void TfrmOLCorpActDocs::PrintCurrent(bool preview)
{
    const int docId = CurrentDocID();
    if (docId <= 0)
        return;
    DocumentManager().PrintDocument(docId, preview, false);
    // Printing may change the status shown in the grid, so the rows are read again; reload selects
    // the first row, so the printed document has to be found anew.
    reload();
    SelectDocument(docId);
}

void TfrmOLCorpActDocs::FixRests()
{
    const int adviceDocId = CurrentDocID();
    if (adviceDocId <= 0 || m_docTypes.at(m_grid->currentRow()) != u"OLADVICE"_s) {
        LogMsgBox(u"Для исправления остатков необходимо выбрать соответствующее уведомление"_s,
                  this, MB_OK | MB_ICONWARNING);
        return;
    }
    if (!LogYesNoMsg(u"Произойдет обновление остатков по ц.б. в текущем КД на основании "
                     "выбранного Уведомления о КД. Такое обновление предназначено для "
                     "разрешения нештатной ситуации, возникшей при неправильном "
                     "автоматическом обновлении остатков при приеме Уведомления о КД. \n"
                     "Обновить остатки?"_s,
                     this))
        return;
    // Unpacking and the search for the balances file come before the transaction, so a package
    // without crprests.dbf stops the work while the table is untouched.
    const qint64 fileId = GetDocFileId(adviceDocId, TDocFileRelation::dfrReport);
    TUnpackFolder folder;
    const QString files = folder.Unpack(fileId);
    const QString restsFile = findFileIgnoringCase(files, u"crprests.dbf"_s);
    if (restsFile.isEmpty())
        throw EInfoException(u"В уведомлении нет файла crprests.dbf."_s);

    // The columns both the table and the notice's file have.
    QSet<QString> tableColumns;
    {
        // The condition 1 = 0 returns the table's columns without a row. Intersecting them with
        // the file's fields lets either side have columns the other lacks; naming an unknown
        // column would fail the insert.
        TQVTADOQuery probe;
        probe.SetConnectionName(DU()->Connection());
        probe.SetSQL(u"select * from ol_corp_action_rests where 1 = 0"_s);
        probe.Open();
        for (int i = 0; i < probe.FieldCount(); ++i)
            tableColumns.insert(probe.Field(i)->FieldName().toLower());
        probe.Close();
    }
    // These columns are never copied from the file: the first three get values of their own below,
    // and rest_change is left out of the insert.
    static const QSet<QString> own{u"ol_carest_id"_s, u"corp_action_id"_s,
                                   u"compared"_s, u"rest_change"_s};

    // The delete, the inserts and a possible transition of the document belong to one transaction;
    // an exception on the way leaves the function without reaching Commit.
    TTransactionScope transaction;
    // Rest type 1 alone is replaced and rows of other types stay. Marks set on the deleted rows
    // are lost with them, since the new rows start with compared = N.
    ExecSQLFmt(u"delete from ol_corp_action_rests where corp_action_id = :id and rest_type in "
               "('1')"_s,
               {{u"id"_s, m_corpActionId}});
    {
        TDbfReader rests(restsFile);
        QList<std::pair<int, QString>> copied; // DBF field, column
        for (int field = 0; field < rests.FieldCount(); ++field) {
            const QString column = rests.Field(field).Name.toLower();
            if (tableColumns.contains(column) && !own.contains(column))
                copied.append({field, column});
        }
        const int typeField = rests.FieldIndex(u"rest_type"_s);
        while (rests.Next()) {
            // Deleted records remain in a DBF file under a flag, so they are passed over here.
            // Records of other rest types are skipped as well, to match the delete above.
            if (rests.IsDeleted() || rests.Text(typeField).trimmed() != u"1"_s)
                continue;
            QStringList columns{u"ol_carest_id"_s, u"corp_action_id"_s, u"compared"_s};
            QVariantMap binds{{u"c0"_s, DocCounters().NextId(u"ol_carest_id"_s)},
                              {u"c1"_s, m_corpActionId},
                              {u"c2"_s, u"N"_s}};
            for (const auto &[field, column] : copied) {
                // The name is taken before the column is appended: after the three fixed columns
                // the first copied one becomes c3, the next c4. The loop that writes :c0, :c1 and
                // so on counts the same way, so columns, placeholders and binds stay in step.
                const QString name = u"c"_s + QString::number(columns.size());
                const char type = rests.Field(field).Type;
                QVariant value;
                if (type == 'N' || type == 'F') {
                    // Numeric fields are bound as their text, and a blank one becomes a null
                    // instead of an empty string in a number column.
                    const QString number = rests.NumberText(field);
                    value = number.isEmpty() ? QVariant() : QVariant(number);
                } else {
                    value = rests.Value(field);
                }
                columns << column;
                binds.insert(name, value);
            }
            QStringList names;
            for (qsizetype i = 0; i < columns.size(); ++i)
                names << u":c"_s + QString::number(i);
            ExecSQLFmt(u"insert into ol_corp_action_rests ("_s + columns.join(u", "_s) +
                           u") values ("_s + names.join(u", "_s) + u")"_s,
                       binds);
        }
    }
    // The status tested is that of the page's own document, not of the selected notice.
    // loadreg.dbf is required only in this state, and its absence throws before Commit, so the new
    // balances are not committed either.
    if (GetDocStatus(DocID()) == TDocStatus::dsOLNotRequired) {
        const QString noticeFile = findFileIgnoringCase(files, u"loadreg.dbf"_s);
        if (noticeFile.isEmpty())
            throw EInfoException(u"В уведомлении нет файла loadreg.dbf."_s);
        TDbfReader notice(noticeFile);
        // Only the first record is looked at. An empty file or provision N starts no transition;
        // another value, a blank one included, does.
        if (notice.Next() && notice.Value(u"provision"_s).toString().trimmed() != u"N"_s)
            RunDocTransition(DocID(), TDocTransition::CorpActionListNew).LogRefusal();
    }
    transaction.Commit();
    reopenInEditor(DocID());
}

// ---- Unregistered data

TfrmOLCorpActUnregListView::TfrmOLCorpActUnregListView(QWidget *parent)
    : TfrmBaseOrderView(parent)
    , m_ui(std::make_unique<Ui::TfrmOLCorpActUnregListView>())
{
    m_ui->setupUi(RzPanel1());
    m_list = m_ui->cbUnregisterList;
    m_grid = m_ui->grErrors;
    fitColumnsToTexts(*m_grid);
    SetCaption(u"Незарегистрированные данные"_s);
    connect(m_list, &QComboBox::currentIndexChanged, this, [this](int entry) { ChooseEntry(entry); });
}

TfrmOLCorpActUnregListView::~TfrmOLCorpActUnregListView() = default;

void TfrmOLCorpActUnregListView::Open(int docId)
{
    SetDocID(docId);
    Close();
    const int corpActionId = GetCorpActionIDByDocID(docId);
    QList<std::pair<QString, std::unique_ptr<TReportInfo>>> entries;
    // A report can have many check rows, and distinct reduces them to one entry. Descending
    // report_id puts the newest report at the top, which is the entry chosen at the end.
    VisitAdviceRows(
        u"select distinct ord.doc_id, ord.contr_d_id, ord.createdate, lst.report_id from "
        "(ol_corp_action_cklst lst inner join reports rep on lst.doc_id = rep.doc_id) inner "
        "join orders ord on rep.order_doc_id = ord.doc_id where lst.corp_action_id = :id order "
        "by lst.report_id desc"_s,
        {{u"id"_s, corpActionId}}, [this](const TQVTADOQuery &row) {
            auto info = std::make_unique<TReportInfo>();
            info->OrderDocID = row.GetValue(u"doc_id"_s).toInt();
            info->ReportID = row.GetValue(u"report_id"_s).toLongLong();
            const QString text = FormatCheckMessage(
                u"№ %s от %s"_s, {row.GetStr(u"contr_d_id"_s), valueDate(row.GetValue(u"createdate"_s))});
            m_infos.push_back(std::move(info));
            // The first item added to an empty combo box becomes current and would start
            // ChooseEntry, with a query of its own, while this query is still being read.
            const QSignalBlocker quiet(m_list);
            m_list->addItem(text);
        });
    // The first item may already be current although no signal was let out, and choosing 0 again
    // would be no change. Going through -1 makes 0 a real change, so ChooseEntry runs and fills
    // the grid.
    m_list->setCurrentIndex(-1);
    if (m_list->count() > 0)
        m_list->setCurrentIndex(0);
    ClearModified();
}

const TReportInfo *TfrmOLCorpActUnregListView::Info(int entry) const
{
    return entry >= 0 && size_t(entry) < m_infos.size() ? m_infos[size_t(entry)].get() : nullptr;
}

void TfrmOLCorpActUnregListView::ChooseEntry(int entry)
{
    // The grid is emptied before the entry is tested, so -1 shows nothing; the parameters written
    // at the end then keep their earlier values.
    m_grid->setRowCount(0);
    const TReportInfo *info = Info(entry);
    if (!info)
        return;
    QStringList codes;
    VisitAdviceRows(u"select * from ol_corp_action_cklst where result = 'E' and report_id = :r "
                    "order by ol_cacklst_id"_s,
                    {{u"r"_s, info->ReportID}}, [this, &codes](const TQVTADOQuery &row) {
                        const QString code = row.GetStr(u"shareholde"_s).trimmed();
                        const int gridRow = addGridRow(
                            *m_grid, {code, row.GetStr(u"name"_s), row.GetStr(u"account_id"_s),
                                      CheckErrorCodeText(row.GetStr(u"error_code"_s).trimmed()),
                                      row.GetStr(u"error_text"_s), row.GetStr(u"field_name"_s),
                                      row.GetStr(u"field_desc"_s)});
                        // Errors already processed are greyed, but their codes are still collected
                        // for the parameter below.
                        if (row.GetStr(u"processed"_s).trimmed() == u"Y"_s) {
                            for (int column = 0; column < m_grid->columnCount(); ++column)
                                m_grid->item(gridRow, column)->setBackground(QColor(Qt::gray));
                        }
                        codes << code;
                    });
    if (Params()) {
        Params()->SetStr(u"ShareholderCodes"_s, JoinShareholderCodes(codes));
        Params()->SetStr(u"ShListOrderDocId"_s, QString::number(info->OrderDocID));
    }
}

void TfrmOLCorpActUnregListView::Close()
{
    TfrmBaseOrderView::Close();
    // With signals blocked, clearing the list does not call ChooseEntry, so the grid is emptied
    // explicitly below.
    const QSignalBlocker quiet(m_list);
    m_list->clear();
    m_infos.clear();
    m_grid->setRowCount(0);
}

// ---- Registration

void RegisterCorpActionPages()
{
    // The title page stands for the whole set in the test below: it is registered first, and
    // finding it is taken to mean that the rest are known too. A page added to the set belongs
    // after that test.
    TOrderEditorFactory &factory = OrderEditorFactory();
    // The composition may run more than once in one process (its tests): the pages once.
    if (factory.Find(u"ol_corpact_title"_s))
        return;
    factory.RegisterView<TfrmOLCorpActTitle>(u"ol_corpact_title"_s);
    factory.RegisterView<TfrmOLCorpActFormat>(u"ol_corpact_format"_s);
    factory.RegisterView<TfrmOLCorpActReqv>(u"ol_corpact_reqv"_s);
    factory.RegisterView<TfrmOLCorpActRest>(u"ol_corpact_rest"_s);
    factory.RegisterView<TfrmOLCorpActList>(u"ol_corpact_list"_s);
    factory.RegisterView<TfrmOLCorpActDocs>(u"ol_corpact_docs"_s);
    factory.RegisterView<TfrmOLCorpActUnregListView>(u"ol_corpact_unreg"_s);
}

} // namespace tarn

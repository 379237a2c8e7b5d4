/*
 * Turns a registrar's zipped set of DBF tables into a modal window with three grids.
 * ShowReestrReport fetches and unpacks the archive into a folder, and the form then reads
 * everything from that folder while it is being constructed. The issues table comes first: the
 * order of its records numbers the "fld" columns, which the owners' grid and the merged table of
 * BuildOwnersTable must share. The datasets stay open on files in the folder until the form is
 * destroyed, and the archive must stay there too, since CopyArchive hands out that very file.
 */
#include "reestr_report.h"

#include "report_save_dialog.h"
#include "report_tables.h"
#include "report_view_is4a1.h"
#include "ui_reestr_report.h"

#include <shell/viewers/file_viewer.h>

#include <documents/codes/doc_codes.h>
#include <documents/filestore/file_store.h>
#include <foundation/core/program_temp_dir.h>
#include <foundation/data/dataset.h>
#include <foundation/data/field.h>
#include <foundation/dm/dbf_export.h>
#include <foundation/zip/zip_archive.h>
#include <platform/core/exceptions.h>
#include <platform/dbf/dbf_reader.h>
#include <platform/dbf/dbf_writer.h>
#include <ui/grid/grouped_grid.h>

#include <QDir>
#include <QFile>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include <map>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// The registrar's archive is unpacked under these caps, as received packages are.
static constexpr TUnzipLimits kRestrUnzipLimits{512LL * 1024 * 1024, 10000};

void FindFirstExistingFile(const QString &folder, const QStringList &names, QString &path)
{
    // The order of names is the order of preference: with {"iss_quantity.dbf", "issquant.dbf"} the
    // second is looked for only when the first is absent. When none is found, path keeps its old
    // value and the exception lists every name tried.
    for (const QString &name : names) {
        const QString found = FindFileIgnoringCase(folder, name);
        if (!found.isEmpty()) {
            path = found;
            return;
        }
    }
    throw Exception(u"Файлы не найдены: \r"_s + names.join(u'\r'));
}

// Works in two passes: the quantities are first gathered in memory, then the owners are copied one
// by one and each looks up its own. This is why neither table has to be sorted.
void BuildOwnersTable(const QString &folder, const QStringList &issueCodes)
{
    QString ownersFile;
    FindFirstExistingFile(folder, {u"owners.dbf"_s}, ownersFile);
    QString quantitiesFile;
    FindFirstExistingFile(folder, {u"iss_quantity.dbf"_s, u"issquant.dbf"_s}, quantitiesFile);

    // The quantities by owner and account, whatever order the registrar wrote them in.
    std::map<std::pair<QString, QString>, std::map<int, QString>> quantities;
    {
        TDbfReader reader(quantitiesFile);
        reader.SetCodePage(TDbfCodePage::Windows1251);
        const int quantity = reader.FieldIndex(u"quantity"_s);
        while (reader.Next()) {
            if (reader.IsDeleted())
                continue;
            const QString code = reader.Value(u"cod_stock"_s).toString().trimmed();
            // The position in issueCodes is the number of the target column: with codes {"A", "B"}
            // a row for "B" gives 1 and ends up in "fld1". An unknown code stops the merge, so no
            // quantity is dropped silently.
            const int k = int(issueCodes.indexOf(code));
            if (k < 0)
                throw Exception(u"В отчете регистратора есть количество по выпуску «%1», "
                                u"которого нет в списке начисленных выпусков (issues.dbf)"_s
                                    .arg(code));
            // The quantity is carried as text from reader to writer, whether the registrar
            // declared the field as character or numeric, so it never passes through a
            // floating-point value here.
            const QString text = reader.Field(quantity).Type == 'C'
                                     ? reader.Text(quantity).trimmed()
                                     : reader.NumberText(quantity);
            // The key is owner and account together, since one owner may hold several accounts. A
            // second row for the same owner, account and issue replaces the first; nothing is
            // summed.
            quantities[{reader.Value(u"owner_id"_s).toString().trimmed(),
                        reader.Value(u"depo_acc_c"_s).toString().trimmed()}][k] = text;
        }
    }
    TDbfReader owners(ownersFile);
    owners.SetCodePage(TDbfCodePage::Windows1251);
    // The quantity fields are appended after all the owners' own fields. Source field i therefore
    // keeps index i in the target, and issue k stands at FieldCount() + k: with 12 own fields,
    // "fld1" has index 13. The copying below relies on both.
    QList<TDbfFieldDef> fields = owners.Fields();
    for (int i = 0; i < issueCodes.size(); ++i)
        fields << TDbfFieldDef{u"fld%1"_s.arg(i), 'F', 20, 4};
    TDbfWriter target(QDir(folder).filePath(u"owners1.dbf"_s), fields);
    const int ownerId = owners.FieldIndex(u"owner_id"_s);
    const int account = owners.FieldIndex(u"depo_acc_c"_s);
    while (owners.Next()) {
        if (owners.IsDeleted())
            continue;
        target.Append();
        for (int i = 0; i < owners.FieldCount(); ++i) {
            const char type = owners.Field(i).Type;
            target.SetValue(i, type == 'N' || type == 'F' ? QVariant(owners.NumberText(i))
                                                          : owners.Value(i));
        }
        // The key parts are trimmed just as they were when the quantities were gathered; otherwise
        // padded values would not match. If the owners table lacks one of the key fields, an empty
        // text is looked up in its place.
        const auto found = quantities.find(
            {ownerId < 0 ? QString() : owners.Value(ownerId).toString().trimmed(),
             account < 0 ? QString() : owners.Value(account).toString().trimmed()});
        // An owner without quantities still gets a row; its "fld" fields are simply not set.
        if (found != quantities.end()) {
            for (const auto &[k, text] : found->second)
                target.SetValue(owners.FieldCount() + k, text);
        }
        target.Post();
    }
    // The file has to be complete here, because initData opens it as soon as this function
    // returns.
    target.Close();
}

// The grid becomes a child of the panel, which deletes it, so the form keeps the returned pointer
// without owning it. The layout makes the grid fill the whole panel.
static TGroupedGrid *restrGrid(QWidget *panel, const QString &name)
{
    auto *grid = new TGroupedGrid(panel);
    grid->setObjectName(name);
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(grid);
    return grid;
}

// Turns a null result into an exception, so callers may dereference what they get. The message
// names the file without its folder.
static std::unique_ptr<TDbfDataSet> restrOpen(const QString &path)
{
    auto set = OpenDBFFile(path, TDbfCodePage::Windows1251);
    if (!set)
        throw EFileError(u"Не удалось открыть таблицу %1"_s.arg(QFileInfo(path).fileName()));
    return set;
}

// Reads the record the set stands on. No records, or either field absent, gives an empty text. The
// leading dash is there because ExportOwners appends this text to the window title.
static QString restrIssuerText(const TDataSet &set, const QString &code, const QString &name)
{
    const TField *codeField = set.FindField(code);
    const TField *nameField = set.FindField(name);
    if (set.IsEmpty() || !codeField || !nameField)
        return {};
    return u"   -   Эмитент: \"%1\" - %2"_s.arg(codeField->AsString().trimmed(),
                                                nameField->AsString().trimmed());
}

void UnpackReestrReport(int docId, const QString &folder, const std::function<bool()> &cancelled)
{
    // The same name is used in initData, which remembers the path for CopyArchive; the two must
    // stay equal.
    const QString archive = QDir(folder).filePath(u"resrep.zip"_s);
    ExtractDocFile(docId, TDocFileRelation::dfrDocBinary, archive, true, false, cancelled);
    UnzipAllLimited(archive, folder, {}, kRestrUnzipLimits, cancelled);
}

// The tables are loaded inside the constructor, so a missing or unreadable one throws from here
// and the window never appears.
TReestrReportForm::TReestrReportForm(const QString &folder, QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::TReestrReportForm>())
    , m_folderPath(folder)
    , m_issues(nullptr)
    , m_owners(nullptr)
    , m_baseIssues(nullptr)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    // The panels exist only after setupUi, and initData needs the grids, so this step has to stay
    // between the two.
    m_issues = restrGrid(ui->pnIssues, u"grdIssues"_s);
    m_owners = restrGrid(ui->pnOwners, u"grdOwners"_s);
    m_baseIssues = restrGrid(ui->pnBaseIssues, u"grdBaseIssues"_s);
    connect(ui->btClose, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->btGotoExcel, &QToolButton::clicked, this, [this] {
        const QString name =
            AskReportSaveName(this, u"Файлы Excel(*.xlsx)"_s, u"xlsx"_s, windowTitle());
        if (!name.isEmpty())
            ExportOwners(name);
    });
    connect(ui->btnGotoDbf, &QToolButton::clicked, this, [this] {
        const QString name = AskReportSaveName(this, u"Архив (*.zip)"_s, u"zip"_s, windowTitle());
        if (!name.isEmpty())
            CopyArchive(name);
    });
    initData();
}

TReestrReportForm::~TReestrReportForm()
{
    // The datasets let go of their tables before the folder goes.
    m_issuesSet.reset();
    m_ownersSet.reset();
    m_baseSet.reset();
}

void TReestrReportForm::initData()
{
    m_archivePath = QDir(m_folderPath).filePath(u"resrep.zip"_s);

    QString issuesFile;
    FindFirstExistingFile(m_folderPath, {u"issues.dbf"_s}, issuesFile);
    m_issuesSet = restrOpen(issuesFile);
    m_issues->SetColumns({{u"cod_stock"_s, u"Код ЦБ"_s, 90},
                          {u"stock_kind"_s, u"Вид ЦБ"_s, 80},
                          {u"stock_cate"_s, u"Категория ЦБ"_s, 110},
                          {u"security_c"_s, u"Код ЦБ ЖВТ"_s, 110},
                          {u"reg_num"_s, u"Регистрационный номер ЦБ"_s, 200}});
    m_issues->Load(*m_issuesSet);
    m_issues->SetGroupPanelVisible(false);
    m_issues->FitColumns();
    ui->lbIssuer->setText(restrIssuerText(*m_issuesSet, u"issuer_c"_s, u"issuer_n"_s));

    const QString owners = u"Сведения о владельцах"_s;
    const QString base = u"Базовые бумаги"_s;
    QList<TGroupedColumn> ownerColumns{
        {u"client_id"_s, u"Код клиента"_s, 90, false, false, owners},
        {u"name"_s, u"Наименование клиента"_s, 180, false, false, owners},
        {u"depo_acc_c"_s, u"Счет депо"_s, 90, false, false, owners},
        {u"adr_reg"_s, u"Адрес регистрации"_s, 200, false, false, owners},
        {u"aoi"_s, u"Количество АО"_s, 100, true, true, base},
        {u"api"_s, u"Количество АП"_s, 100, true, true, base}};
    // i counts the records in the order of the table, which ties grid column "fld<i>" to
    // m_issueCodes[i]: the second issue gets "fld1" and index 1. Quantities are matched by
    // cod_stock, while the heading shows security_c.
    int i = 0;
    for (m_issuesSet->First(); !m_issuesSet->Eof(); m_issuesSet->Next(), ++i) {
        m_issueCodes << m_issuesSet->FieldByName(u"cod_stock"_s).AsString().trimmed();
        ownerColumns.append({u"fld%1"_s.arg(i),
                             u"Количество "_s +
                                 m_issuesSet->FieldByName(u"security_c"_s).AsString().trimmed(),
                             110, true, true, u"Начисленные бумаги"_s});
    }
    m_owners->SetColumns(ownerColumns);
    // Needs the full list of codes, so it runs after the loop above; the merged table can be
    // opened only once this has written it.
    BuildOwnersTable(m_folderPath, m_issueCodes);
    m_ownersSet = restrOpen(QDir(m_folderPath).filePath(u"owners1.dbf"_s));
    m_owners->Load(*m_ownersSet);
    m_owners->SetGroupPanelVisible(false);
    m_owners->FitColumns();

    QString baseFile;
    // The table may come under either of two names; the longer one is preferred.
    FindFirstExistingFile(m_folderPath, {u"base_issues.dbf"_s, u"base_iss.dbf"_s}, baseFile);
    m_baseSet = restrOpen(baseFile);
    m_baseIssues->SetColumns({{u"base_sec_c"_s, u"Код ЦБ ЖВТ"_s, 110},
                              {u"base_sec_n"_s, u"Краткое наименование"_s, 200},
                              {u"base_reg_n"_s, u"Регистрационный номер ЦБ"_s, 200},
                              {u"withdrow_s"_s, u"ЦБ списаны"_s, 90}});
    m_baseIssues->Load(*m_baseSet);
    // "Y" and "N" of the written-off flag read as words.
    for (int row = 0; row < m_baseIssues->Model()->rowCount(); ++row) {
        // Column 3 is "withdrow_s", the fourth in the SetColumns call above. A column inserted
        // before it would shift this index. Values other than "Y" and "N" are left as they are.
        QStandardItem *item = m_baseIssues->Model()->item(row, 3);
        if (item && item->text() == u"Y"_s)
            item->setText(u"Да"_s);
        else if (item && item->text() == u"N"_s)
            item->setText(u"Нет"_s);
    }
    m_baseIssues->SetGroupPanelVisible(false);
    m_baseIssues->FitColumns();
    ui->lbBaseIssuer->setText(restrIssuerText(*m_baseSet, u"base_iss_c"_s, u"base_iss_n"_s));

    QString orderFile;
    FindFirstExistingFile(m_folderPath, {u"order_info.dbf"_s, u"ord_info.dbf"_s}, orderFile);
    TDbfReader order(orderFile);
    order.SetCodePage(TDbfCodePage::Windows1251);
    // Only the first live position the reader gives is used; an empty table leaves both boxes as
    // the form set them up.
    if (order.Next()) {
        ui->edRegNo->setText(order.Value(u"reg_no"_s).toString().trimmed());
        const QVariant date = order.Value(u"reg_date"_s);
        // A real date is written as 05.03.2024, whatever the desktop's locale; a field of another
        // type is shown as its trimmed text.
        ui->edRegDate->setText(date.typeId() == QMetaType::QDate
                                   ? date.toDate().toString(u"dd.MM.yyyy"_s)
                                   : date.toString().trimmed());
    }
}

QString TReestrReportForm::IssuerText() const
{
    return ui->lbIssuer->text();
}

QString TReestrReportForm::RegNo() const
{
    return ui->edRegNo->text();
}

QString TReestrReportForm::RegDate() const
{
    return ui->edRegDate->text();
}

void TReestrReportForm::ExportOwners(const QString &fileName) const
{
    // The heading joins the window title and the issuer label, which brings its own separator or
    // is empty.
    WriteReportGridSpreadsheet(*m_owners, m_ownersSet.get(), fileName,
                               windowTitle() + ui->lbIssuer->text());
}

void TReestrReportForm::CopyArchive(const QString &fileName) const
{
    // QFile::copy refuses to overwrite an existing file, so the one the user agreed to replace has
    // to go first.
    QFile::remove(fileName);
    if (!QFile::copy(m_archivePath, fileName))
        throw EFileError(u"Не удалось записать файл «%1»"_s.arg(fileName));
}

bool ShowReestrReport(int docId)
{
    // The work is split in two: the first function does the slow fetching and unpacking and can be
    // cancelled, the second creates widgets. The form is a local of the second, so its datasets
    // are closed before that function returns and the folder is given back.
    return OpenFetchedFile(
        [docId](const QString &folder, const std::function<bool()> &cancelled) {
            UnpackReestrReport(docId, folder, cancelled);
            return folder;
        },
        [](const QString &folder) {
            TReestrReportForm form(folder);
            form.exec();
        });
}

} // namespace tarn

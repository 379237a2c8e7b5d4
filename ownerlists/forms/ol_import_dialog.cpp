/*
 * Leads the user through loading a dBASE file into an owner list in three steps: choose the file,
 * pair its columns with the list's fields, look over the converted rows. OpenFile reads the
 * columns and builds an automatic mapping, DropMapping adds pairs by hand, and entering the last
 * step runs convert, which fills m_rows. The model is not touched until the dialog is accepted,
 * when done hands the remaining rows to TOwnerListImport. The steps share m_mapping, from which
 * the lists, the conversion and the result grid are all built, and m_converted, which a newly
 * dropped pair clears and which gates the OK button.
 */
#include "ol_import_dialog.h"
#include "ui_ol_import_dialog.h"

#include "ol_selection_entry.h"

#include <ownerlists/dbfimport/owner_list_import.h>
#include <ownerlists/model/order62_model.h>

#include <foundation/dm/dbf_export.h>
#include <foundation/services/message_service.h>
#include <foundation/settings/window_position_store.h>
#include <platform/core/exceptions.h>
#include <ui/forms/wait_cursor.h>

#include <QComboBox>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QSplitter>
#include <QTreeWidget>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

namespace {

// The values serve both as page indexes of PageControl and as indexes into kCaptions, so pages,
// captions and steps must keep the same order.
enum TStep { stFile = 0, stMapping = 1, stResult = 2 };

const QString kCaptions[] = {
    u"Импорт информации о Списке владельцев - Выбор файла"_s,
    u"Импорт информации о Списке владельцев - Отображение полей"_s,
    u"Импорт информации о Списке владельцев - Просмотр результатов"_s,
};

// The item's column data: the column name in the first column of both lists.
constexpr int kNameRole = Qt::UserRole;

// Matches the name exactly, case included. An unknown name gives null, which both fillLists and
// DropMapping test for.
const TOwnerListImportColumn *importColumn(const QString &name)
{
    for (const TOwnerListImportColumn &column : OwnerListImportColumns())
        if (column.Name == name)
            return &column;
    return nullptr;
}

QTreeWidgetItem *sourceItem(const TOwnerListSourceColumn &column)
{
    auto *item = new QTreeWidgetItem(
        {column.Name, OwnerListTypeName(column.Type), QString::number(column.Size)});
    // DropMapping takes the name from this role, so the displayed text can change without breaking
    // the mapping.
    item->setData(0, kNameRole, column.Name);
    return item;
}

QTreeWidgetItem *targetItem(const TOwnerListImportColumn &column)
{
    auto *item = new QTreeWidgetItem({column.Name, OwnerListTypeName(column.Type),
                                      QString::number(column.Size), column.Caption});
    item->setData(0, kNameRole, column.Name);
    // A required field is bold across all four of its columns. This is a hint to the user only:
    // GoNext lets the step pass without looking at it.
    if (column.Required) {
        QFont bold = item->font(0);
        bold.setBold(true);
        for (int i = 0; i < 4; ++i)
            item->setFont(i, bold);
    }
    return item;
}

// The layout file's sections of the lists' column widths.
const QString kLeftPane = u"LeftPane"_s;
const QString kRightPane = u"RightPane"_s;

void loadWidths(QTreeWidget *list, const QString &section)
{
    auto store = TINIParamStore::Create<TWindowPositionStore>(section);
    store->Load();
    // With nothing stored, the widths set in the constructor stay; a stored width of zero or less
    // is likewise passed over below.
    if (!store->HasColumns())
        return;
    for (int i = 0; i < list->columnCount(); ++i)
        if (const int width = store->GetColumnWidth(i); width > 0)
            list->setColumnWidth(i, width);
}

void saveWidths(const QTreeWidget *list, const QString &section)
{
    auto store = TINIParamStore::Create<TWindowPositionStore>(section);
    store->Load();
    QStringList widths;
    for (int i = 0; i < list->columnCount(); ++i)
        widths << QString::number(list->columnWidth(i));
    // The widths are stored as one comma-separated string, for example "95,55,55" for a list of
    // three columns, with their count beside it.
    store->SetColumnCount(list->columnCount());
    store->SetColumnWidths(widths.join(u','));
    store->Save();
}

} // namespace

TfrmO62_ImportDialog::TfrmO62_ImportDialog(QWidget *parent, TDBOrder62 *model,
                                           QString currencyCode, bool foreignCurrency)
    : TfrmBaseDialog(parent), m_ui(std::make_unique<Ui::TfrmO62_ImportDialog>()), m_model(model),
      m_currencyCode(std::move(currencyCode)), m_foreignCurrency(foreignCurrency)
{
    m_ui->setupUi(pnBody());
    resize(820, 560);
    // OpenFile casts the chosen index straight to TOwnerListCodePage, so the order of these items
    // must follow that enum.
    m_ui->cbCod->addItems({u"По умолчанию"_s, u"Windows - cp1251 "_s, u"DOS - cp866"_s});
    m_ui->DBGrid->hide();
    m_ui->lvLeft->setHeaderLabels({u"Имя"_s, u"Тип"_s, u"Размер"_s});
    m_ui->lvRight->setHeaderLabels({u"Имя"_s, u"Тип"_s, u"Размер"_s, u"Заголовок"_s});
    m_ui->lvBottom->setHeaderLabels({u"Имя"_s, u"Тип"_s, u"Размер"_s, u""_s, u"Имя"_s,
                                     u"Тип"_s, u"Размер"_s, u"Заголовок"_s});
    // Name, type and size narrow, so that the caption has the room.
    for (QTreeWidget *list : {m_ui->lvLeft, m_ui->lvRight, m_ui->lvBottom}) {
        list->setRootIsDecorated(false);
        list->setColumnWidth(0, 95);
        list->setColumnWidth(1, 55);
        list->setColumnWidth(2, 55);
    }
    // The list's fields carry captions up to the width of "Банк корреспондент-Наименование/Name
    // 1": their pane takes two thirds, the source's three short columns the rest.
    m_ui->splitTop->setStretchFactor(0, 1);
    m_ui->splitTop->setStretchFactor(1, 2);
    m_ui->splitTop->setSizes({270, 540});
    m_ui->lvBottom->setColumnWidth(3, 64);
    m_ui->lvBottom->setColumnWidth(4, 95);
    m_ui->lvBottom->setColumnWidth(5, 55);
    m_ui->lvBottom->setColumnWidth(6, 55);
    m_ui->RxDBGResult->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    m_ui->lvLeft->setDragEnabled(true);
    m_ui->lvLeft->setDragDropMode(QAbstractItemView::DragOnly);
    m_ui->lvRight->setAcceptDrops(true);
    m_ui->lvRight->viewport()->setAcceptDrops(true);
    m_ui->lvRight->setDragDropMode(QAbstractItemView::DropOnly);
    // Drag and drop events of an item view arrive at its viewport, so the filter sits there; key
    // presses go to the table itself, which is why RxDBGResult is filtered directly below.
    m_ui->lvRight->viewport()->installEventFilter(this);
    m_ui->RxDBGResult->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_ui->RxDBGResult->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_ui->RxDBGResult->installEventFilter(this);
    // Loaded after the default widths above, so that stored widths win over them.
    loadColumnWidths();

    m_btBack = new QPushButton(u"Назад"_s);
    m_btNext = new QPushButton(u"Вперед"_s);
    AddBottomWidget(m_btBack, TBottomSide::Right);
    AddBottomWidget(m_btNext, TBottomSide::Right);
    connect(m_btBack, &QPushButton::clicked, this, &TfrmO62_ImportDialog::GoBack);
    connect(m_btNext, &QPushButton::clicked, this, &TfrmO62_ImportDialog::GoNext);
    connect(m_ui->btBrowse, &QToolButton::clicked, this, &TfrmO62_ImportDialog::chooseFile);
    connect(m_ui->bOpen, &QPushButton::clicked, this, &TfrmO62_ImportDialog::OpenFile);

    m_ui->PageControl->setCurrentIndex(stFile);
    FormCreate();
    // Needs both buttons created and the page already set, because it uses the buttons
    // unconditionally and picks the caption by the page index.
    updateButtons();
}

TfrmO62_ImportDialog::~TfrmO62_ImportDialog()
{
    // A destructor is noexcept by default, so an Exception that escaped from here would end the
    // program.
    try {
        saveColumnWidths();
    } catch (const Exception &) {
        // Column widths are a convenience: a layout file that cannot be written loses them.
    }
}

QTreeWidget *TfrmO62_ImportDialog::lvLeft() const
{
    return m_ui->lvLeft;
}

QTreeWidget *TfrmO62_ImportDialog::lvRight() const
{
    return m_ui->lvRight;
}

QTreeWidget *TfrmO62_ImportDialog::lvBottom() const
{
    return m_ui->lvBottom;
}

int TfrmO62_ImportDialog::CurrentStep() const
{
    return m_ui->PageControl->currentIndex();
}

// Opens the file at once, so a caller with a ready path finds the mapping already built. If
// opening fails, m_fileName is empty again afterwards.
void TfrmO62_ImportDialog::SetFileName(const QString &fileName)
{
    m_fileName = fileName;
    m_ui->edtFileName->setText(fileName);
    OpenFile();
}

void TfrmO62_ImportDialog::chooseFile()
{
    const QString name = QFileDialog::getOpenFileName(
        this, {}, QFileInfo(m_fileName).path(),
        u"Файлы DBase (*.dbf);;Все файлы (*)"_s);
    if (!name.isEmpty())
        SetFileName(name);
}

// Reads the file's columns and builds the mapping from scratch, dropping pairs made by hand. The
// code page is taken from the combo box on each call, so opening the same file again applies a
// newly chosen one.
void TfrmO62_ImportDialog::OpenFile()
{
    QString name = m_fileName;
    // A path given in quotation marks loses one mark at each end. Only the local copy is trimmed;
    // m_fileName keeps the text as it was given.
    if (name.startsWith(u'"'))
        name.remove(0, 1);
    if (name.endsWith(u'"'))
        name.chop(1);
    if (!QFileInfo(name).isFile()) {
        // The empty name is what bars the way forward: updateButtons disables the next button and
        // GoNext returns at once.
        m_fileName.clear();
        updateButtons();
        return;
    }
    // Released from the user inwards: the grid lets go of the table, then the table goes before
    // the file object whose ReadName it was opened from.
    m_ui->DBGrid->SetDataSet(nullptr);
    m_dbf.reset();
    m_file.reset();
    m_converted = false;
    try {
        m_file = std::make_unique<TOwnerListFile>(
            name, TOwnerListCodePage(m_ui->cbCod->currentIndex()));
        m_columns = ReadOwnerListColumns(m_file->ReadName(), m_file->CodePage());
        m_mapping = AutoMapOwnerListColumns(m_columns);
        m_dbf = OpenDBFFile(m_file->ReadName(), m_file->CodePage());
        // A null table is turned into an exception so that it gets the same message and cleanup as
        // a failed read.
        if (!m_dbf)
            throw Exception(u"Файл не открывается как таблица dBASE"_s);
        m_ui->DBGrid->SetDataSet(m_dbf.get());
        m_ui->DBGrid->show();
        fillLists();
    } catch (const std::exception &error) {
        MsgBox(u"Ошибка при чтении файла «%1»\r\n%2"_s.arg(name, QString::fromUtf8(error.what())),
               nullptr, MB_OK | MB_ICONERROR);
        m_ui->DBGrid->hide();
        m_ui->edtFileName->clear();
        m_fileName.clear();
        m_file.reset();
        m_columns.clear();
        m_mapping.clear();
    }
    updateButtons();
}

// Rebuilds the three lists from m_columns and m_mapping: a mapped source leaves the left list, a
// mapped target leaves the right one, and the pair appears at the bottom. Clearing deletes the old
// items, so no item pointer taken before this call may be used after it.
void TfrmO62_ImportDialog::fillLists()
{
    m_ui->lvLeft->clear();
    m_ui->lvRight->clear();
    m_ui->lvBottom->clear();
    QStringList mappedSources;
    QStringList mappedTargets;
    for (const auto &[target, source] : m_mapping) {
        mappedTargets << target;
        mappedSources << source;
    }
    for (const TOwnerListSourceColumn &column : m_columns)
        if (!mappedSources.contains(column.Name))
            m_ui->lvLeft->addTopLevelItem(sourceItem(column));
    for (const TOwnerListImportColumn &column : OwnerListImportColumns())
        if (!mappedTargets.contains(column.Name))
            m_ui->lvRight->addTopLevelItem(targetItem(column));
    for (const auto &[target, source] : m_mapping) {
        const auto found = std::find_if(m_columns.cbegin(), m_columns.cend(),
                                        [&name = source](const auto &c) { return c.Name == name; });
        const TOwnerListImportColumn *to = importColumn(target);
        // A pair whose source column or target field is not known is left out of the bottom list,
        // though it stays in m_mapping.
        if (found == m_columns.cend() || !to)
            continue;
        m_ui->lvBottom->addTopLevelItem(new QTreeWidgetItem(
            {found->Name, OwnerListTypeName(found->Type), QString::number(found->Size),
             u"<——>"_s, to->Name, OwnerListTypeName(to->Type), QString::number(to->Size),
             to->Caption}));
    }
}

// Adds one pair to the mapping. Returns false and changes nothing when an item is null or belongs
// to the wrong list, when a name is not known, or when the user declines the warning.
bool TfrmO62_ImportDialog::DropMapping(QTreeWidgetItem *source, QTreeWidgetItem *target)
{
    if (!source || !target || source->treeWidget() != m_ui->lvLeft ||
        target->treeWidget() != m_ui->lvRight)
        return false;
    const QString sourceName = source->data(0, kNameRole).toString();
    const QString targetName = target->data(0, kNameRole).toString();
    const auto found = std::find_if(m_columns.cbegin(), m_columns.cend(),
                                    [&](const auto &c) { return c.Name == sourceName; });
    const TOwnerListImportColumn *to = importColumn(targetName);
    if (found == m_columns.cend() || !to)
        return false;
    // A pair counts as lossy when the type names differ, whatever the sizes, or when the target is
    // shorter. With equal types, a source of size 40 into a target of 30 asks the user, while 20
    // into 30 goes through silently.
    const bool lossy = OwnerListTypeName(found->Type) != OwnerListTypeName(to->Type) ||
                       to->Size < found->Size;
    if (m_ui->cbWarnOnTypeDowncast->isChecked() && lossy &&
        !AskYes(u"Возможна потеря данных при отображении полей.\r\nПродолжать?"_s, this))
        return false;
    // The target comes first, then the source, the order in which the loops over m_mapping unpack
    // a pair. The earlier conversion no longer fits, so OK stays off until convert runs again.
    m_mapping.append({targetName, sourceName});
    m_converted = false;
    // This deletes the items behind source and target; both names were copied out before it.
    fillLists();
    updateButtons();
    return true;
}

bool TfrmO62_ImportDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_ui->lvRight->viewport()) {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            // QDragEnterEvent derives from QDragMoveEvent, so the one cast serves both events.
            // Only a drag that began in the left list and is over a field is accepted, and that
            // field is made current to show where the drop will land.
            auto *drag = static_cast<QDragMoveEvent *>(event);
            QTreeWidgetItem *item = m_ui->lvRight->itemAt(drag->position().toPoint());
            if (drag->source() == m_ui->lvLeft && item) {
                m_ui->lvRight->setCurrentItem(item);
                drag->acceptProposedAction();
            } else {
                drag->ignore();
            }
            return true;
        }
        case QEvent::Drop: {
            auto *drop = static_cast<QDropEvent *>(event);
            // The dragged column is taken as the left list's current item, not from the drag's
            // data. A drop below the last field gives a null target, which DropMapping refuses.
            if (drop->source() == m_ui->lvLeft)
                DropMapping(m_ui->lvLeft->currentItem(),
                            m_ui->lvRight->itemAt(drop->position().toPoint()));
            drop->acceptProposedAction();
            return true;
        }
        default:
            break;
        }
    }
    if (watched == m_ui->RxDBGResult && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete) {
        deleteResultRows();
        return true;
    }
    return TfrmBaseDialog::eventFilter(watched, event);
}

// Moves one step forward and converts on each arrival at the last page. The rows are then read
// from the file again, so rows deleted there come back after going back and forward.
void TfrmO62_ImportDialog::GoNext()
{
    if (m_fileName.isEmpty() || CurrentStep() == stResult)
        return;
    m_ui->PageControl->setCurrentIndex(CurrentStep() + 1);
    if (CurrentStep() == stResult)
        convert();
    updateButtons();
}

void TfrmO62_ImportDialog::GoBack()
{
    if (CurrentStep() == stFile)
        return;
    // The rows and m_converted are kept; OK goes off merely because the step is no longer the last
    // one.
    m_ui->PageControl->setCurrentIndex(CurrentStep() - 1);
    updateButtons();
}

// Expects m_file to be open. GoNext's test for an empty name stands for that, since OpenFile
// clears the name when it fails. The buttons turned off here are set again by the updateButtons
// call that follows in GoNext.
void TfrmO62_ImportDialog::convert()
{
    for (QPushButton *button : {m_btBack, m_btNext})
        button->setEnabled(false);
    SetOkEnabled(false);
    m_ui->RxDBGResult->hide();
    m_ui->lblResult->setText(u"Преобразование данных"_s);
    m_rows.clear();
    try {
        // Lives inside the try block, so the wait cursor is gone before an error message appears.
        TWaitCursor wait;
        m_rows = ReadOwnerListRows(m_file->ReadName(), m_mapping, m_file->CodePage());
        m_converted = true;
    } catch (const std::exception &error) {
        MsgBox(u"Ошибка при чтении файла «%1»\r\n%2"_s.arg(m_fileName, QString::fromUtf8(error.what())),
               nullptr, MB_OK | MB_ICONERROR);
    }
    m_ui->lblResult->setText(u"Результаты преобразования входных данных"_s);
    // Runs after a failed read too: the grid then has its headings and no rows.
    showResult();
    m_ui->RxDBGResult->show();
}

void TfrmO62_ImportDialog::showResult()
{
    QTableWidget *grid = m_ui->RxDBGResult;
    grid->clear();
    QStringList headers;
    QStringList columns;
    // Columns follow the order of the list's fields, not the order in which pairs were made: with
    // fields A, B, C and pairs made for C and then A, the grid shows A, C. Fields without a pair
    // get no column.
    for (const TOwnerListImportColumn &column : OwnerListImportColumns())
        for (const auto &[target, source] : m_mapping)
            if (target == column.Name) {
                columns << column.Name;
                headers << column.Name;
            }
    grid->setColumnCount(int(columns.size()));
    grid->setHorizontalHeaderLabels(headers);
    grid->setRowCount(int(m_rows.size()));
    // Grid row and index in m_rows are the same number here, and deleteResultRows depends on that.
    for (int row = 0; row < m_rows.size(); ++row)
        for (int column = 0; column < columns.size(); ++column)
            grid->setItem(row, column, new QTableWidgetItem(m_rows.at(row).Value(columns.at(column))));
    grid->resizeColumnsToContents();
}

void TfrmO62_ImportDialog::deleteResultRows()
{
    QList<int> rows;
    for (const QModelIndex &index : m_ui->RxDBGResult->selectionModel()->selectedRows())
        rows << index.row();
    // Removal goes from the highest row down so that the remaining numbers stay valid. For rows 2
    // and 5, taking out 2 first would turn 5 into 4 and the wrong row would go next. Each row
    // leaves m_rows and the grid together, so the import gets just what is still shown.
    std::sort(rows.begin(), rows.end(), std::greater<>());
    for (const int row : rows) {
        m_rows.removeAt(row);
        m_ui->RxDBGResult->removeRow(row);
    }
}

// Derives the caption and the state of all buttons from the current page, m_fileName and
// m_converted, so it must be called after a change to any of them.
void TfrmO62_ImportDialog::updateButtons()
{
    const int step = CurrentStep();
    setWindowTitle(kCaptions[step]);
    const bool okShown = step == stResult;
    SetOkEnabled(m_converted && okShown);
    // The OK button is found by its object name; if there is none, only its visibility is left
    // alone.
    if (QWidget *ok = findChild<QPushButton *>(u"btOk"_s))
        ok->setVisible(okShown);
    m_btBack->setEnabled(step != stFile);
    m_btNext->setEnabled(!m_fileName.isEmpty() && step != stResult);
    m_btNext->setVisible(!okShown);
}

// Accepting runs the import before the dialog closes; any other result goes straight to the base
// class and leaves the model as it was.
void TfrmO62_ImportDialog::done(int result)
{
    if (result == QDialog::Accepted) {
        if (!m_model)
            throw Exception(u" Значение DBO62 = nil"_s);
        TWaitCursor wait;
        TOwnerListImport import(*m_model, {m_currencyCode, m_initiatorCode,
                                           m_ui->cbSubstitutePayName->isChecked(),
                                           m_foreignCurrency});
        // Returning without the base call keeps the dialog open with its rows, so the user can go
        // on from there after an import that did not succeed.
        if (!import.Run(m_rows))
            return;
    }
    TfrmBaseDialog::done(result);
}

void TfrmO62_ImportDialog::loadColumnWidths()
{
    loadWidths(m_ui->lvLeft, kLeftPane);
    loadWidths(m_ui->lvRight, kRightPane);
    // The bottom list has no section of its own: it starts from the right list's widths, and
    // saveColumnWidths does not write it back.
    loadWidths(m_ui->lvBottom, kRightPane);
}

void TfrmO62_ImportDialog::saveColumnWidths() const
{
    saveWidths(m_ui->lvLeft, kLeftPane);
    saveWidths(m_ui->lvRight, kRightPane);
}

// Runs the dialog modally with the file already opened. The initiator is set before exec because
// done passes it to the import. Since done closes with Accepted only after Run succeeded, true
// means the rows were imported; cancelling gives false.
bool ImportOwnerListFromDbf(QWidget *parent, TDBOrder62 &model, const QString &fileName,
                            const QString &initiator, const QString &currencyCode,
                            bool foreignCurrency)
{
    TfrmO62_ImportDialog dialog(parent, &model, currencyCode, foreignCurrency);
    dialog.SetInitiatorCode(initiator);
    dialog.SetFileName(fileName);
    return dialog.exec() == QDialog::Accepted;
}

} // namespace tarn

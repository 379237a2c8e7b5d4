/*
 * Lists the public key directory on two pages, signature keys ("S") and encryption keys ("E"), and
 * adds, deletes, saves and shows keys of the active page. Each row carries its full identifier as
 * item data, and the actions work from that and not from the displayed text. A completed addition
 * or deletion signs the directory again. The same window serves as a picker: SetPickingForm is
 * called before it is shown, showing fills the lists and preselects LastCryptoKeys, and the caller
 * reads SelectedKeys after OK.
 */
#include "open_key_list.h"

#include "open_key_card.h"
#include "ui_open_key_list.h"

#include <crypto/crypto_notice.h>
#include <crypto/verba_library.h>
#include <foundation/services/message_service.h>
#include <foundation/settings/param_store.h>
#include <ui/dialogs/file_dialogs.h>

#include <QFile>
#include <QSaveFile>
#include <QGuiApplication>
#include <QHeaderView>
#include <QTreeWidget>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// The identifier is kept in the row's data: the column shows it split.
static constexpr int kKeyIdRole = Qt::UserRole;
// The last chosen keys, preselected when a picker opens.
static constexpr char16_t kLastCryptoKeys[] = u"LastCryptoKeys";

static QString LastCryptoKeys()
{
    // Without a settings store the answer is an empty string, which SelectKeys takes as nothing to
    // preselect.
    const TTARNParamStore *settings = SettingsStore();
    return settings ? settings->GetStr(QString::fromUtf16(kLastCryptoKeys)) : QString();
}

static void SetLastCryptoKeys(const QString &keys)
{
    if (TTARNParamStore *settings = SettingsStore())
        settings->SetStr(QString::fromUtf16(kLastCryptoKeys), keys);
}

TfrmOpenKeyList::TfrmOpenKeyList(QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::TfrmOpenKeyList>())
{
    ui->setupUi(this);
    for (QTreeWidget *list : {ui->tlSignKeys, ui->tlCryptoKeys}) {
        list->sortByColumn(0, Qt::AscendingOrder);
        list->header()->resizeSection(0, 220);
        connect(list, &QTreeWidget::itemSelectionChanged, this, &TfrmOpenKeyList::UpdateSaveAs);
    }
    connect(ui->pcVerbaKeys, &QTabWidget::currentChanged, this, &TfrmOpenKeyList::UpdateSaveAs);
    connect(ui->btnSaveAs, &QPushButton::clicked, this, &TfrmOpenKeyList::btnSaveAsClick);
    // No selection or page signal has come yet, so the button's first state is set by hand.
    UpdateSaveAs();
    connect(ui->btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->btnAdd, &QPushButton::clicked, this, &TfrmOpenKeyList::btnAddClick);
    connect(ui->btnDelete, &QPushButton::clicked, this, &TfrmOpenKeyList::btnDeleteClick);
    connect(ui->btnOpenKeyCard, &QPushButton::clicked, this,
            &TfrmOpenKeyList::btnOpenKeyCardClick);
}

TfrmOpenKeyList::~TfrmOpenKeyList() = default;

QString TfrmOpenKeyList::ActiveKind() const
{
    // Whatever page is not the signature page counts as encryption.
    return ui->pcVerbaKeys->currentWidget() == ui->tsSignKeys ? u"S"_s : u"E"_s;
}

QTreeWidget *TfrmOpenKeyList::ListOf(const QString &kind) const
{
    return kind == u"S"_s ? ui->tlSignKeys : ui->tlCryptoKeys;
}

QTreeWidget *TfrmOpenKeyList::ActiveList() const
{
    return ListOf(ActiveKind());
}

bool TfrmOpenKeyList::IsPageVisible(const QString &kind) const
{
    QWidget *page = kind == u"S"_s ? ui->tsSignKeys : ui->tsCryptoKeys;
    // Asks for the tab's own flag and not for the page's visibility: a page behind the current tab
    // is hidden as a widget although the user can still turn to it.
    return ui->pcVerbaKeys->isTabVisible(ui->pcVerbaKeys->indexOf(page));
}

void TfrmOpenKeyList::showEvent(QShowEvent *event)
{
    // A page hidden by SetPickingForm is not read, so a signature picker neither waits for the
    // encryption keys nor warns about them.
    for (const QString &kind : {u"S"_s, u"E"_s}) {
        if (IsPageVisible(kind))
            FillList(kind);
    }
    // Must follow the filling: FillList clears the rows, and the selection would go with them.
    SelectKeys(LastCryptoKeys());
    QDialog::showEvent(event);
}

void TfrmOpenKeyList::SelectKeys(const QString &keys)
{
    // Empty parts are dropped, so an empty setting or a stray ";" yields no number to compare.
    const QStringList numbers = keys.split(u';', Qt::SkipEmptyParts);
    for (const QString &kind : {u"S"_s, u"E"_s}) {
        if (!IsPageVisible(kind))
            continue;
        QTreeWidget *list = ListOf(kind);
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            QTreeWidgetItem *row = list->topLevelItem(i);
            // Only the number is compared: a remembered "1234567890" selects the row "1234999999"
            // as well. Rows that match nothing are left as they are, not deselected.
            const QString number = row->data(0, kKeyIdRole).toString().left(4);
            for (const QString &key : numbers) {
                if (key.left(4) == number)
                    row->setSelected(true);
            }
        }
    }
}

QString TfrmOpenKeyList::SelectedKeys(const QString &kind) const
{
    const QTreeWidget *list = ListOf(kind);
    QStringList keyIds;
    // In the list's order, not the order of clicking.
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        if (list->topLevelItem(i)->isSelected())
            keyIds << list->topLevelItem(i)->data(0, kKeyIdRole).toString();
    }
    return keyIds.join(u';');
}

void TfrmOpenKeyList::SetPickingForm(const QString &caption, const QString &kind)
{
    setWindowTitle(caption);
    // The hiding is one-way, as nothing in the form shows these buttons again; a picker needs a
    // form of its own.
    for (QWidget *button : {ui->btnClose, ui->btnSaveAs, ui->btnDelete, ui->btnAdd})
        button->hide();
    ui->btnOk->show();
    ui->btnCancel->show();
    const bool sign = kind == u"S"_s;
    // The tab has to be hidden before the window is shown, because showEvent decides by it which
    // lists to read.
    ui->pcVerbaKeys->setTabVisible(ui->pcVerbaKeys->indexOf(sign ? ui->tsCryptoKeys : ui->tsSignKeys),
                                   false);
    ui->pcVerbaKeys->setCurrentWidget(sign ? ui->tsSignKeys : ui->tsCryptoKeys);
}

void TfrmOpenKeyList::FillList(const QString &kind)
{
    const bool sign = kind == u"S"_s;
    QStringList keyIds;
    const int code = VerbaSprList(VerbaOpenKeyDir(), kind, &keyIds);
    if (code != 0) {
        CryptoWarning((sign ? u"Ошибка чтения справочника ключей ЭЦП\rКод ошибки %1 - %2"_s
                            : u"Ошибка чтения справочника ключей шифрования\rКод ошибки %1 - %2"_s)
                          .arg(QString::number(code), VerbaErrorText(code)));
        // The return comes before the list is cleared, so a directory that cannot be read leaves
        // the previous rows standing.
        return;
    }
    QTreeWidget *list = ListOf(kind);
    list->clear();
    for (const QString &keyId : keyIds) {
        QString alias;
        const int aliasCode = VerbaGetAlias(VerbaOpenKeyDir(), keyId, &alias);
        if (aliasCode != 0) {
            CryptoWarning((sign ? u"Ошибка получения атрибутов ключа ЭЦП\rКлюч %1\rКод ошибки %2 - %3"_s
                                : u"Ошибка получения атрибутов ключа шифрования\rКлюч %1\rКод "
                                  "ошибки %2 - %3"_s)
                              .arg(keyId, QString::number(aliasCode), VerbaErrorText(aliasCode)));
            // The list was cleared already: it keeps the rows built before this key and gets none
            // after it.
            break;
        }
        // The list given as parent takes the row in and owns it. The first column holds a display
        // form of the identifier, hence the untouched one in the row's data.
        auto *row = new QTreeWidgetItem(list, {VerbaKeyDisplay(keyId), alias});
        row->setData(0, kKeyIdRole, keyId);
    }
}

void TfrmOpenKeyList::AddKeyFiles(const QStringList &files)
{
    // The kind comes from the page and not from the file's extension: a .pub file chosen on the
    // signature page is still passed on as "S".
    const QString kind = ActiveKind();
    for (const QString &fileName : files) {
        QFile file(fileName);
        // The size is compared before the file is opened. A file that does not exist has size 0
        // and ends here too.
        if (file.size() != TfrmOpenKeyCard::kRecordSize) {
            CryptoWarning(u"Размер файла должен быть 240 байт\r(\"%1\")"_s.arg(fileName));
            return;
        }
        const QByteArray record =
            file.open(QIODevice::ReadOnly) ? file.read(TfrmOpenKeyCard::kRecordSize) : QByteArray();
        // Catches what the size test cannot: a file that failed to open gives an empty array, and
        // a broken read gives fewer than 240 bytes.
        if (record.size() != TfrmOpenKeyCard::kRecordSize) {
            CryptoWarning(u"Размер файла должен быть 240 байтов\r(\"%1\")"_s.arg(fileName));
            return;
        }
        const int code = VerbaAddOpenKey(VerbaOpenKeyDir(), record, kind);
        if (code != 0) {
            CryptoWarning(u"Ошибка при добавлении ключа в справочник.\r(\"%1\")\rКод ошибки: %2 %3"_s
                              .arg(fileName, QString::number(code), VerbaErrorText(code)));
            return;
        }
    }
    SignDirectoryAgain(kind);
    FillList(kind);
}

// The directory is signed again after every change; a directory left unsigned is refused by
// the library later, so the user hears of it now.
void TfrmOpenKeyList::SignDirectoryAgain(const QString &kind)
{
    const int code = VerbaSignSpr(VerbaOpenKeyDir(), kind);
    if (code != 0)
        CryptoWarning(u"Не удалось подписать справочник открытых ключей\rКод ошибки %1 - %2"_s.arg(
            QString::number(code), VerbaErrorText(code)));
}

void TfrmOpenKeyList::btnAddClick()
{
    TabOpenDialog dialog(this);
    const QStringList filters = {u"Открытые ключи ЭЦП (*.lfx)"_s,
                                 u"Открытые ключи шифрования (*.pub)"_s,
                                 u"Все типы ключей (*.lfx *.pub)"_s, u"Все файлы (*)"_s};
    dialog.setNameFilters(filters);
    // The index relies on the order of the filters above: 0 is the signature filter, 1 the
    // encryption one.
    dialog.selectNameFilter(filters.at(ActiveKind() == u"S"_s ? 0 : 1));
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.SetCodePage(TCodePage::cpDOS);
    if (dialog.Execute())
        AddKeyFiles(dialog.selectedFiles());
}

QString TfrmOpenKeyList::DeleteQuestion(const QStringList &keyIds)
{
    const bool one = keyIds.size() == 1;
    // One key gives "Ключ "A" будет удален", two give "Ключи "A, B" будут удалены". The four
    // values go into a single arg call, so a percent sign inside an identifier is not taken for a
    // placeholder.
    return u"Ключ%1 \"%2\" буд%3т удален%4 из справочника.\rПродолжать?"_s.arg(
        one ? QString() : u"и"_s, keyIds.join(u", "_s), one ? u"е"_s : u"у"_s,
        one ? QString() : u"ы"_s);
}

void TfrmOpenKeyList::btnDeleteClick()
{
    const QString kind = ActiveKind();
    const QList<QTreeWidgetItem *> rows = ActiveList()->selectedItems();
    if (rows.isEmpty())
        return;
    // The identifiers are copied out of the rows first; both the question and the deletion use
    // this one list, so what is deleted is what was confirmed.
    QStringList keyIds;
    for (const QTreeWidgetItem *row : rows)
        keyIds << row->data(0, kKeyIdRole).toString();
    if (!LogYesNoMsg(DeleteQuestion(keyIds), this))
        return;
    for (const QString &keyId : keyIds) {
        const int code = VerbaDelOpenKey(VerbaOpenKeyDir(), keyId, kind);
        if (code != 0) {
            CryptoWarning(u"Не удалось удалить ключ %1 из справочника\rКод ошибки %2 - %3"_s.arg(
                keyId, QString::number(code), VerbaErrorText(code)));
            return;
        }
    }
    // The rows go only once the directory has dropped each of the keys. Deleting an item also
    // takes it out of its tree.
    qDeleteAll(rows);
    SignDirectoryAgain(kind);
}

void TfrmOpenKeyList::UpdateSaveAs()
{
    // A file holds one record, so exactly one row must be selected on the active page; turning the
    // page counts as a change too.
    ui->btnSaveAs->setEnabled(ActiveList()->selectedItems().size() == 1);
}

QString TfrmOpenKeyList::SaveFileName(const QString &keyId)
{
    // "123456789001" becomes "123401.lfx" and "1234567890" becomes "1234.pub". The series is left
    // out of both names.
    if (keyId.size() == 12)
        return keyId.left(4) + keyId.right(2) + u".lfx"_s;
    return keyId.left(4) + u".pub"_s;
}

bool TfrmOpenKeyList::SaveKey(const QString &keyId, const QString &fileName)
{
    QByteArray record;
    const int code = VerbaExtractKey(VerbaOpenKeyDir(), keyId, &record);
    if (code != 0) {
        CryptoWarning(u"Не удалось получить информацию о ключе\r"_s + VerbaErrorText(code));
        return false;
    }
    // The save dialog has asked before a file is replaced; the old one stays until the new is
    // whole.
    QSaveFile file(fileName);
    // The bytes go to a temporary file that commit puts in place of the target. On a failed or
    // short write commit is not reached, and the temporary file is discarded with the object.
    if (!file.open(QIODevice::WriteOnly) || file.write(record) != record.size() ||
        !file.commit()) {
        CryptoWarning(u"Ошибка записи файла.\r"_s + fileName);
        return false;
    }
    return true;
}

void TfrmOpenKeyList::btnSaveAsClick()
{
    const QList<QTreeWidgetItem *> rows = ActiveList()->selectedItems();
    // Tested again here because the method is public and can be called without the button.
    if (rows.size() != 1)
        return;
    const QString keyId = rows.first()->data(0, kKeyIdRole).toString();
    TabSaveDialog dialog(this);
    dialog.setNameFilters({u"Открытые ключи ЭЦП (*.lfx)"_s, u"Открытые ключи шифрования (*.pub)"_s,
                           u"Все файлы (*)"_s});
    dialog.selectFile(SaveFileName(keyId));
    dialog.SetCodePage(TCodePage::cpDOS);
    if (dialog.Execute())
        SaveKey(keyId, dialog.FileName());
}

void TfrmOpenKeyList::btnOpenKeyCardClick()
{
    // Goes by the current row, not the selection, so one card opens even when several rows are
    // selected; an empty list has no current row and nothing happens.
    if (const QTreeWidgetItem *row = ActiveList()->currentItem())
        ShowOpenKeyCard(row->data(0, kKeyIdRole).toString());
}

void ShowOpenKeyList()
{
    TfrmOpenKeyList form;
    // The ui is private to the form, so the button is found by its object name, which must stay
    // the same in the layout.
    form.findChild<QPushButton *>(u"btnOpenKeyCard"_s)->show();
    form.exec();
}

bool SelectRecipientKeys(QString &keys)
{
    // Emptied before the window opens, so Cancel returns an empty string and not the caller's
    // earlier keys.
    keys.clear();
    TfrmOpenKeyList form;
    form.SetPickingForm(u"Выберите ключи получателей"_s, u"E"_s);
    if (form.exec() != QDialog::Accepted)
        return false;
    keys = form.SelectedKeys(u"E"_s);
    // Reached only after OK: a cancelled choice leaves the remembered keys alone.
    SetLastCryptoKeys(keys);
    return true;
}

namespace {
// Preselects the caller's keys through LastCryptoKeys and gives the setting its value back
// however the window ends.
class TLastCryptoKeysSwap
{
public:
    explicit TLastCryptoKeysSwap(const QString &keys) : m_saved(LastCryptoKeys())
    {
        // The member was initialised with the old value before this line overwrites the setting;
        // the destructor relies on that order.
        SetLastCryptoKeys(keys);
    }
    ~TLastCryptoKeysSwap() { SetLastCryptoKeys(m_saved); }
    Q_DISABLE_COPY_MOVE(TLastCryptoKeysSwap)

private:
    QString m_saved;
};
} // namespace

bool SelectSignatureKeys(const QString &caption, QString &keys)
{
    // Must stand before keys is cleared, or the preselection would be empty. The object lives
    // until the function returns, so the setting already holds the caller's keys when the window
    // is shown, and it is put back after OK and after Cancel alike.
    const TLastCryptoKeysSwap swap(keys);
    keys.clear();
    TfrmOpenKeyList form;
    form.SetPickingForm(caption, u"S"_s);
    if (form.exec() != QDialog::Accepted)
        return false;
    keys = form.SelectedKeys(u"S"_s);
    return true;
}

bool SelectDepositorySignatureKeys(QString &keys)
{
    return SelectSignatureKeys(u"Укажите ключи подписи ЖВТ"_s, keys);
}

} // namespace tarn

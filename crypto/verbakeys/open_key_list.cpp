/*
 * Runs the dialog over the public key directory last used, with one list for signature keys ("S")
 * and one for encryption keys ("E"). The visible tab chooses the kind, and adding, deleting,
 * saving and opening a card all act on that tab's list. Rows show a split identifier but carry the
 * raw one in their data, and the raw one goes back to the library. Nonzero library codes checked
 * here become warnings. After keys are added or deleted the directory is signed again, once per
 * batch, and then the list is brought up to date.
 */
#include "open_key_list.h"

#include "open_key_card.h"
#include "ui_open_key_list.h"

#include <crypto/crypto_notice.h>
#include <crypto/verba_library.h>
#include <foundation/services/message_service.h>
#include <ui/dialogs/file_dialogs.h>

#include <QFile>
#include <QGuiApplication>
#include <QHeaderView>
#include <QTreeWidget>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// The identifier is kept in the row's data: the column shows it split.
static constexpr int kKeyIdRole = Qt::UserRole;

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
    // No signal has come yet at this point, so the button's first state is set by hand.
    UpdateSaveAs();
    connect(ui->btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->btnAdd, &QPushButton::clicked, this, &TfrmOpenKeyList::btnAddClick);
    connect(ui->btnDelete, &QPushButton::clicked, this, &TfrmOpenKeyList::btnDeleteClick);
    connect(ui->btnOpenKeyCard, &QPushButton::clicked, this,
            &TfrmOpenKeyList::btnOpenKeyCardClick);
}

// Defined here, where the generated Ui class is complete, because the unique_ptr needs the full
// type to delete it.
TfrmOpenKeyList::~TfrmOpenKeyList() = default;

// Only the signature page gives "S"; whatever else is current counts as "E".
QString TfrmOpenKeyList::ActiveKind() const
{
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

// Each show reads both lists again. The two reads are independent: a failure with the signature
// keys is reported and the encryption keys are still read.
void TfrmOpenKeyList::showEvent(QShowEvent *event)
{
    FillList(u"S"_s);
    FillList(u"E"_s);
    QDialog::showEvent(event);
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
        // The list is cleared only after a successful read, so a failure here leaves the earlier
        // rows in place.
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
            // Stopping at the first failed owner lookup gives one warning instead of one per key;
            // the rows added before it stay.
            break;
        }
        // The list given as parent takes ownership of the row.
        auto *row = new QTreeWidgetItem(list, {VerbaKeyDisplay(keyId), alias});
        row->setData(0, kKeyIdRole, keyId);
    }
}

// Adds the files in order and stops at the first that fails. The open tab decides the kind for the
// whole batch, not the file extension.
void TfrmOpenKeyList::AddKeyFiles(const QStringList &files)
{
    const QString kind = ActiveKind();
    for (const QString &fileName : files) {
        QFile file(fileName);
        // A missing file has size 0, so it is turned away here too.
        if (file.size() != TfrmOpenKeyCard::kRecordSize) {
            CryptoWarning(u"Размер файла должен быть 240 байт\r(\"%1\")"_s.arg(fileName));
            return;
        }
        const QByteArray record =
            file.open(QIODevice::ReadOnly) ? file.read(TfrmOpenKeyCard::kRecordSize) : QByteArray();
        // A failed open yields an empty array, so this one test covers both that and a short read.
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
    // One signature covers the whole batch, as the directory must be signed again after a change;
    // the list is then reread to pick up the new keys with their owners.
    VerbaSignSpr(VerbaOpenKeyDir(), kind);
    FillList(kind);
}

void TfrmOpenKeyList::btnAddClick()
{
    TabOpenDialog dialog(this);
    const QStringList filters = {u"Открытые ключи ЭЦП (*.lfx)"_s,
                                 u"Открытые ключи шифрования (*.pub)"_s,
                                 u"Все типы ключей (*.lfx *.pub)"_s, u"Все файлы (*)"_s};
    dialog.setNameFilters(filters);
    // The indexes 0 and 1 rely on the order of the filters above: signature first, encryption
    // second.
    dialog.selectNameFilter(filters.at(ActiveKind() == u"S"_s ? 0 : 1));
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.SetCodePage(TCodePage::cpDOS);
    if (dialog.Execute())
        AddKeyFiles(dialog.selectedFiles());
}

// Builds singular or plural wording from four inserts: one key gives "Ключ ... будет удален", two
// give "Ключи ... будут удалены" with the identifiers joined by commas.
QString TfrmOpenKeyList::DeleteQuestion(const QStringList &keyIds)
{
    const bool one = keyIds.size() == 1;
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
    // The raw identifiers are collected first, serving both the question and the deletion.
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
    VerbaSignSpr(VerbaOpenKeyDir(), kind);
    // Deleting an item also takes it out of its tree, so the list matches the directory without
    // being read again.
    qDeleteAll(rows);
}

void TfrmOpenKeyList::UpdateSaveAs()
{
    // Saving writes one key to one file, so exactly one row must be selected.
    ui->btnSaveAs->setEnabled(ActiveList()->selectedItems().size() == 1);
}

// Proposes a name from the raw identifier. Twelve characters keep the first four and last two:
// "123456789001" gives "123401.lfx". Other lengths keep the first four: "1234567890" gives
// "1234.pub".
QString TfrmOpenKeyList::SaveFileName(const QString &keyId)
{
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
    QFile file(fileName);
    // NewOnly makes the open fail when the file already exists, so an existing file is never
    // overwritten; that case and an incomplete write end in the same warning.
    if (!file.open(QIODevice::NewOnly) || file.write(record) != record.size()) {
        CryptoWarning(u"Ошибка записи файла.\r"_s + fileName);
        return false;
    }
    return true;
}

void TfrmOpenKeyList::btnSaveAsClick()
{
    const QList<QTreeWidgetItem *> rows = ActiveList()->selectedItems();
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
    // Uses the current row rather than the selection, so with several rows selected the card still
    // opens for a single key; without a current row nothing happens.
    if (const QTreeWidgetItem *row = ActiveList()->currentItem())
        ShowOpenKeyCard(row->data(0, kKeyIdRole).toString());
}

void ShowOpenKeyList()
{
    TfrmOpenKeyList form;
    // The button is found by its object name, which must stay the same as in the form.
    form.findChild<QPushButton *>(u"btnOpenKeyCard"_s)->show();
    form.exec();
}

} // namespace tarn

/*
 * Lists the open crypto sessions in a tree and stops or opens them on request. Rows are not edited
 * in place: each button acts on the sessions object and then calls InitData, which empties the
 * tree and reads the sessions again. A selected row's position is passed on as the session's
 * index, so the tree has to keep the order in which the lines came.
 */
#include "crypto_sessions_form.h"

#include "ui_crypto_sessions_form.h"

#include "crypto_sessions.h"

#include <crypto/crypto_registration.h>
#include <foundation/log/tarn_log.h>
#include <foundation/services/message_service.h>

#include <QPushButton>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

TfrmCryptoSessions::TfrmCryptoSessions(ICryptoSessions &sessions, QWidget *parent)
    : TfrmBaseDialog(parent)
    , ui(std::make_unique<Ui::TfrmCryptoSessions>())
    , m_sessions(sessions)
{
    ui->setupUi(pnBody());
    setObjectName(u"frmCryptoSessions"_s);
    setWindowTitle(u" Криптосессии"_s);
    if (auto *ok = findChild<QPushButton *>(u"btOk"_s))
        ok->setText(u"Закрыть"_s);
    if (auto *cancel = findChild<QPushButton *>(u"btCancel"_s))
        cancel->hide();
    connect(addButton(u"btnStop"_s, u"Остановить"_s), &QPushButton::clicked, this,
            &TfrmCryptoSessions::btnStopClick);
    connect(addButton(u"btnInit"_s, u"Инициализировать"_s), &QPushButton::clicked, this,
            &TfrmCryptoSessions::btnInitClick);
    QTreeWidget &list = *ui->lvSessions;
    for (const auto &[column, width] : {std::pair{0, 250}, {1, 150}, {2, 150}})
        list.setColumnWidth(column, width);
    resize(590, 260);
    FormCreate();
}

TfrmCryptoSessions::~TfrmCryptoSessions() = default;

QPushButton *TfrmCryptoSessions::addButton(const QString &name, const QString &text)
{
    auto *button = new QPushButton(text, this);
    button->setObjectName(name);
    // A push button inside a dialog is auto-default unless told otherwise, and could then be
    // pressed by Enter.
    button->setAutoDefault(false);
    AddBottomWidget(button, TBottomSide::Left);
    return button;
}

void TfrmCryptoSessions::InitData()
{
    TfrmBaseDialog::InitData();
    QTreeWidget &list = *ui->lvSessions;
    list.clear();
    // An item built with the tree as its parent belongs to the tree, which deletes it at the next
    // clear().
    for (const TCryptoSessionLine &line : m_sessions.Sessions())
        new QTreeWidgetItem(&list, {line.Owner, line.KeyId, line.Algorithm});
}

void TfrmCryptoSessions::btnStopClick()
{
    QTreeWidget &list = *ui->lvSessions;
    const int count = list.topLevelItemCount();
    if (count == 0)
        return;
    const QList<QTreeWidgetItem *> selected = list.selectedItems();
    // With nothing selected the index is -1, which closes every session. The question is asked
    // only when that would close two or more: one unselected row is stopped at once, three
    // unselected rows are asked about.
    const int index = selected.isEmpty() ? -1 : list.indexOfTopLevelItem(selected.front());
    if (index < 0 && count > 1 &&
        !AskYes(u"Вы действительно хотите остановить все криптосессии ?"_s))
        return;
    m_sessions.Close(index);
    InitData();
}

void TfrmCryptoSessions::btnInitClick()
{
    m_sessions.Initialize();
    InitData();
}

void ShowCryptoSessions(QWidget *parent)
{
    TCryptoManager *manager = CryptoManager();
    if (!manager) {
        WriteLog(u"Криптосессии: менеджер криптографии не установлен"_s);
        return;
    }
    // Declared before the window and so destroyed after it, since the window keeps only a
    // reference.
    TCryptoManagerSessions sessions(*manager);
    TfrmCryptoSessions window(sessions, parent);
    window.exec();
}

} // namespace tarn

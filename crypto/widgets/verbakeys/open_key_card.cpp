/*
 * Shows one public key of the key directory as a read-only card. ShowOpenKeyCard extracts the
 * record and the owner's name, and the constructor splits the identifier into its edits and cuts
 * the record into three hexadecimal blocks through RecordLines. Nothing is written back to the
 * directory.
 */
#include "open_key_card.h"

#include "ui_open_key_card.h"

#include <crypto/crypto_notice.h>
#include <crypto/verba_library.h>

#include <QStringList>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

TfrmOpenKeyCard::TfrmOpenKeyCard(const QString &keyId, const QByteArray &record,
                                 const QString &alias, QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::TfrmOpenKeyCard>())
{
    ui->setupUi(this);
    connect(ui->btnClose, &QPushButton::clicked, this, &QDialog::close);
    // A 12-character identifier splits as 4 + 6 + 2: "123456789001" gives number 1234, series
    // 567890 and personal code 01. Without the last two characters it is an encryption key, and
    // the code's edit is hidden.
    ui->edtKeyNum->setText(keyId.left(4));
    ui->edtSeria->setText(keyId.mid(4, 6));
    ui->edtContragent->setText(alias);
    const bool signKey = keyId.size() == 12;
    ui->lblSignNo->setVisible(signKey);
    ui->edtSignNo->setVisible(signKey);
    if (signKey)
        ui->edtSignNo->setText(keyId.mid(10, 2));
    setWindowTitle(windowTitle() + (signKey ? u" ЭЦП"_s : u" шифрования"_s));
    ui->memAttributes->setPlainText(RecordLines(record, 1, 0, 144));
    ui->memOpenKey->setPlainText(RecordLines(record, 10, 144, 208));
    ui->memHash->setPlainText(RecordLines(record, 14, 208, kRecordSize));
    // The ten characters at 134-143 are the end of the attributes block, shown here as text.
    ui->edtCreateDate->setText(QString::fromLatin1(record.mid(134, 10)));
}

TfrmOpenKeyCard::~TfrmOpenKeyCard() = default;

QString TfrmOpenKeyCard::RecordLines(const QByteArray &record, int firstLine, int from, int to)
{
    QStringList lines;
    for (int start = from, line = firstLine; start < to; start += 16, ++line) {
        QString text = u"%1:"_s.arg(line, 2, 10, QLatin1Char('0'));
        for (int i = 0; i < 16 && start + i < to; ++i) {
            const int at = start + i;
            // Bytes beyond the end of a short record show as 00, so the number of lines depends
            // only on from and to.
            const auto byte = at < record.size() ? static_cast<uchar>(record.at(at)) : uchar{0};
            text += u" %1"_s.arg(byte, 2, 16, QLatin1Char('0')).toUpper();
            if (i == 7)
                text += u" -"_s;
        }
        lines.append(text);
    }
    // No line break after the last line: the memo would show an empty line and a scroll bar.
    return lines.join(u'\n');
}

void ShowOpenKeyCard(const QString &keyId)
{
    QByteArray record;
    if (VerbaExtractKey(VerbaOpenKeyDir(), keyId, &record) != 0) {
        CryptoWarning(u"Не удалось получить информацию о ключе\r"_s + GetVerbaErrorText());
        return;
    }
    QString alias;
    VerbaGetAlias(VerbaOpenKeyDir(), keyId, &alias);
    TfrmOpenKeyCard card(keyId, record, alias);
    card.exec();
}

} // namespace tarn

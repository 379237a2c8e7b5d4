#pragma once

#include <QByteArray>
#include <QDialog>

#include <memory>

namespace Ui {
class TfrmOpenKeyCard;
}

namespace tarn {

// The registration card of one public key of the second library's key directory: the key's
// number, series, personal code (signature keys), owner and its 240-byte record in hexadecimal.
// Has no print function. Owned by its caller; GUI thread only.
class TfrmOpenKeyCard final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmOpenKeyCard)

public:
    static constexpr int kRecordSize = 240;

    // record is the key's kRecordSize bytes; alias its owner as the directory names it.
    TfrmOpenKeyCard(const QString &keyId, const QByteArray &record, const QString &alias,
                    QWidget *parent = nullptr);
    ~TfrmOpenKeyCard() override;

    // Lines firstLine, firstLine + 1, ... of 16 bytes each of record from byte from up to byte
    // to (exclusive): "NN:", " XX" per byte, " -" after the eighth; lines joined by LF.
    static QString RecordLines(const QByteArray &record, int firstLine, int from, int to);

private:
    std::unique_ptr<Ui::TfrmOpenKeyCard> ui;
};

// Extracts the key from the key directory in use and shows its card modally; a failure warns
// "Не удалось получить информацию о ключе" with the library's text and shows nothing.
void ShowOpenKeyCard(const QString &keyId);

} // namespace tarn

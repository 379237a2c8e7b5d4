#pragma once

#include <orders/base_order_view.h>

#include <QDateTime>
#include <QString>

#include <array>
#include <memory>
#include <vector>

class QLineEdit;
class QPushButton;

namespace Ui {
class TfrmFileTranzit;
}

namespace tarn {

// The page "trzfiles" of a transit document: one row per sent or received version with a
// covering letter (who sent it, when it was sent and delivered) and, for the current row,
// the three letters of its conversation step: the package's own letter, the depository's
// receipt and the recipient's receipt, told apart by their STATE and service marks. Each can
// be viewed through the covering letters' print form or saved. Never writes to the database.
// GUI thread.
class TfrmFileTranzit final : public TfrmBaseOrderView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmFileTranzit)

public:
    // The letters of a row: the package, the depository's receipt, the recipient's receipt.
    enum TLetter { lPackage, lQvtReceipt, lRecipientReceipt };
    struct TLetterRef
    {
        qint64 LetterFileId = -1; // the stored WINF.XML; -1: none
        qint64 PackageFileId = -1; // the package it travelled in; -1: unknown
        QString Name; // shown: the package's name without extension
    };
    struct TLetterRow
    {
        int TranzitDocId = 0;
        QString LetterGuid;
        QString OriginatorCode;
        QDateTime SendDate;
        QDateTime RecivDate;
        std::array<TLetterRef, 3> Letters;
    };

    explicit TfrmFileTranzit(QWidget *parent = nullptr);
    ~TfrmFileTranzit() override;

    static bool AppliesToDocType(TDocType docKind);

    void Open(int docId) override;
    void Save() override;
    quint8 SyntaxCheck(int docId) override;
    bool IsModified() const override;

    const std::vector<TLetterRow> &Rows() const { return m_rows; }
    int CurrentRow() const;
    void SetCurrentRow(int row);
    // "Просмотр": the letter through print form 4000 in the HTML preview.
    void ViewLetter(TLetter letter);
    // "Выгрузить": the package under its own name, a receipt as "Winf.xml", with signatures.
    void SaveLetterAs(TLetter letter, const QString &target);

    // The package of a letter: its "PED" partner, else its import package's file; -1.
    static qint64 PackageOfLetter(qint64 letterFileId);

private:
    void readLetters(int docId);
    void showCurrent();
    void askSaveTarget(TLetter letter);

    std::unique_ptr<Ui::TfrmFileTranzit> ui;
    // Where the letters are read, made at the first reading and removed with the page.
    QString m_letterFolder;
    std::vector<TLetterRow> m_rows;
    std::array<QLineEdit *, 3> m_names{};
    std::array<QPushButton *, 3> m_views{};
    std::array<QPushButton *, 3> m_saves{};
};

} // namespace tarn

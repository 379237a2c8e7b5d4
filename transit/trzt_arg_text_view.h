#pragma once

#include <orders/base_order_view.h>

#include <QString>

#include <memory>

class QEvent;
class QLabel;

namespace Ui {
class TfrmTrzt_arg_textView;
}

namespace tarn {

class TOrderBodyTable;

// The page "trz_agr_text" of a transit agreement: the general agreement the deal is made under
// (a code of the agreement-text directory, its name, number and date), the agreement's text
// sent with the document (a files row of type "TRZT_WRD", zipped), whether that text matches
// the directory and whether the counterparty belongs to that general agreement.
//
// It owns the agreement's body row of the version being edited (tranzit_doc_agr_sell, or
// trzt_subscrlist for a subscription list) and the text's files row: the agreement pages
// borrow the body row through BodyTable() and never close it; both stay open until the editor
// closes the document. It publishes "TranzitDocID" and "AGREED" when it opens. Needs the
// registration page "trz_stnd" before it (order type, counterparty). GUI thread.
class TfrmTrzt_arg_textView final : public TfrmBaseOrderView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmTrzt_arg_textView)

public:
    explicit TfrmTrzt_arg_textView(QWidget *parent = nullptr);
    ~TfrmTrzt_arg_textView() override;

    static bool AppliesToDocType(TDocType docKind);

    void Open(int docId) override;
    void Cancel() override;
    void Save() override;
    bool IsModified() const override;
    void Close() override;
    void Activate() override;
    void SaveCommitted() override;

    // The body row the agreement pages show and edit; open while the page is.
    TOrderBodyTable &BodyTable() const { return *tblOrder; }
    int TranzitDocId() const { return m_tranzitDocId; }
    // A text is held in the files row (read, or taken from the directory).
    bool TextLoaded() const { return m_textLoaded; }

    // Whether the document's text equals the directory's text of its code: "справочнику:".
    void CompareWithDirectory();
    // Whether the counterparty belongs to the general agreement: "контрагенту:".
    void CheckContragent();
    // Opens the text read-only in the desktop's word processor.
    void ShowText();
    // The caption of the file list's one item; the text counts as loaded.
    void SetFileCaption(const QString &text);

    // A click on "Включить Соглашение в электронный договор ".
    void SendTextClick();
    // The agreement code was chosen or typed: the text from the directory on request.
    void ceAgrementCodeCodeChange();
    // "В справочник": the document's text into the directory.
    void btToDirClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void openTextFile(int fileId);
    void restoreArchivedBody(int fileId);
    void publishParams();
    bool sendsText() const;
    QString counterpartyCode(bool &notChecked) const;
    QString standardPageField(const QString &fieldName) const;
    QByteArray zippedText() const;
    qint64 storeNewText() const;
    void setResult(QLabel *label, const QString &text, bool bad);

    std::unique_ptr<Ui::TfrmTrzt_arg_textView> ui;
    TOrderBodyTable *m_files = nullptr; // child
    int m_tranzitDocId = 0;
    QString m_orderType;
    bool m_subscrList = false;
    bool m_textLoaded = false;
    bool m_newFile = false;     // m_files holds a new row, stored by the file store at saving
    qint64 m_savedFileId = 0;   // its id once stored, until the save commits
    QString m_entryCode;
};

} // namespace tarn

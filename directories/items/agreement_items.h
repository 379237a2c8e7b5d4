#pragma once

#include <ui/forms/directory_item_base.h>

#include <QDialog>
#include <QString>

#include <memory>

namespace Ui {
class TTranzit_Agr_Text_EditF;
class TDirectory_Trzt_Agr_PersF;
} // namespace Ui

namespace tarn {

class TFieldBinder;
class TSqlDataSet;

// A general agreement: its code and name, state, comment, the transit order types of its
// rouble and currency deals, the participants that signed it and its text, a zipped Word
// document edited in the desktop's application. The depository's agreements (codes beginning
// with a digit) are only viewed. The agreement, its participants and its type relations are
// kept in batches and written by the window in one transaction, so a renamed code never
// leaves rows on the old one. Owned by the directory window; GUI thread.
class TTranzit_Agr_Text_EditF final : public TfrmDirectoryItemBase
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TTranzit_Agr_Text_EditF)

public:
    explicit TTranzit_Agr_Text_EditF(QWidget *parent = nullptr);
    ~TTranzit_Agr_Text_EditF() override;

    bool Execute() override;
    void ApplyUpdates(TDataSet &dataSet) override;
    void CancelUpdates(TDataSet &dataSet) override;
    void DeleteRecord() override;

    void btnNewClick();
    // Adds a participant (add) or edits the current one.
    void bt_EditClick(bool add);
    void bt_DelClick();

    // The participants of the agreement shown (filtered on its code), for tests.
    TDataSet &Participants() const;

protected:
    void FormShow() override;
    void CheckBeforeSave(QString &errorText) override;

private:
    QString code() const;
    void openBatches();
    void setEditable(bool editable);
    void showTypes();
    void writeRelations();
    void writeRelation(const QString &relation, const QString &orderType);

    std::unique_ptr<Ui::TTranzit_Agr_Text_EditF> ui;
    TSqlDataSet *agr_pers;      // child: trzt_agr_contragents with the participants' names
    TSqlDataSet *agr_order_rel; // child: trzt_agr_order_rel
    QString m_oldCode;          // the code the row had when the form was shown
    bool m_depository = false;  // the depository's agreement: viewed only
};

// A participant's consent to conclude contracts under a general agreement: its depository code
// and a comment, on the current row of the agreement's participants. GUI thread.
class TDirectory_Trzt_Agr_PersF final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TDirectory_Trzt_Agr_PersF)

public:
    TDirectory_Trzt_Agr_PersF(TDataSet &rows, QWidget *parent = nullptr);
    ~TDirectory_Trzt_Agr_PersF() override;

    void BtnOKClick();
    void BitBtn2Click();

private:
    std::unique_ptr<Ui::TDirectory_Trzt_Agr_PersF> ui;
    TDataSet &m_rows;
    TFieldBinder *m_source; // child
};

} // namespace tarn

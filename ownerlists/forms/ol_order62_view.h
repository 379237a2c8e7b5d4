#pragma once

#include <orders/base_order_view.h>

#include <QDate>

#include <functional>
#include <memory>

class QEvent;
class QLineEdit;
class QPushButton;

namespace Ui {
class TfrmOrder62View;
}

namespace tarn {

class TDBCodeEdit;
class TDBOrder62;
class TfrmO62_OwnerList;
class TfrmOlSummary;
class TQVTQuery;

// Page "62_01" (body table ol_order62): the header of an owner list that answers a corporate
// action: the destination ("NEWM" a first list, "AMND" changes to the registered one), the
// corporate action by its depository reference, the notice, the account, the record date and
// the summary of the disclosed rests; "Список / изменения" opens the list's editor. The page
// makes the open owner-list model (OpenOrder62Model) at Open and frees it at Close; its rows
// are written with the page's row in the editor's transaction. GUI thread.
class TfrmOrder62View final : public TfrmBaseOrderView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmOrder62View)

public:
    explicit TfrmOrder62View(QWidget *parent = nullptr);
    ~TfrmOrder62View() override;

    void Open(int docId) override;
    void Cancel() override;
    void Save() override;
    void SaveCommitted() override;
    bool IsModified() const override;
    void Close() override;
    void PrepareChecks() override;
    quint8 SyntaxCheck(int docId) override;
    void Deactivate() override;

    // The list the page shows.
    TDBOrder62 *Model() const { return m_list; }
    TDBCodeEdit *edDestination() const;
    TDBCodeEdit *edReferenceKD() const;
    QLineEdit *edEndDate() const;
    QPushButton *btShowRegisterList() const;
    TfrmOlSummary *frmOlSummary() const;

    // Today for the deadline's colour; the calendar's unless a test sets it.
    std::function<QDate()> Today = [] { return QDate::currentDate(); };
    // Runs the list's editor modally; the window's exec unless a test replaces it.
    std::function<int(TfrmO62_OwnerList &)> RunListEditor;

    TDBCodeEdit *edDepoAcc() const;
    TDBCodeEdit *edAndwNum() const;
    QLineEdit *edCurrencyName() const;

    void edDestinationCodeChange();
    void edReferenceKDCodeChange();
    // Entering the account: the corporate action's accounts, or the depositor's own "L"
    // accounts when the action is unknown or its last notice is a GS161 report.
    void edDepoAccEnter();
    // The account changed while shown: the rests follow the corporate action's for it.
    void edDepoAccCodeChange();
    // Entering the notice number: the notices of the reference.
    void edAndwNumEnter();
    // Leaving the notice number: its date, or none for an unknown number.
    void edAndwNumExit();
    void btShowRegisterListClick();
    // Whether the deadline box's text begins with a date from today to today + 2 days.
    bool DeadlineIsNear() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The code edits' lookups, the controls' fields and the handlers' connections.
    void setupLookups();
    void bindControls();
    void connectControls();
    // clearBlocks: every blocked and frozen row of the list goes with the change (the user
    // agreed to it); otherwise only those of securities the new rests lack.
    void applyCorpAction(bool clearBlocks = false);
    // The checks of the list's opening: false, after the warning or question, when it must not
    // open.
    bool listMayOpen();
    // clearBlocks as for applyCorpAction.
    void fillHeaderFromCorpAction(TQVTQuery &action, bool clearBlocks);
    void updateControlStates();
    void storeParams();
    bool referenceFound() const;

    std::unique_ptr<Ui::TfrmOrder62View> ui;
    std::unique_ptr<TDBOrder62> m_model;
    // The list the page shows: its own (m_model) or the open list its caller made for it.
    TDBOrder62 *m_list = nullptr;
    QString m_enteredReference;
    // The account the list's rests were last built for.
    QString m_restsAccount;
    bool m_gs161 = false;
    bool m_opening = false;
    // The corporate action fills the header: the account's own handler stays out.
    bool m_filling = false;
};

} // namespace tarn

#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>

class QScrollArea;

namespace Ui {
class TTrzt_Agr_HistoryForm;
}

namespace tarn {

class TDataSet;
class TfrmBaseTranzitView;
class TOrderBodyTable;

// The window that shows one version of a transit agreement read-only with the pages of the
// editor: the subject of the agreement and its requisites (a subscription list on one tab),
// marked where they changed since the version before. One window at a time, not modal; it
// keeps its pages and the rows they show until FreeTranzitAgreementHistory, and makes the
// pages again when a version of another kind is shown. GUI thread.
class TTrzt_Agr_HistoryForm final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TTrzt_Agr_HistoryForm)

public:
    explicit TTrzt_Agr_HistoryForm(QWidget *parent = nullptr);
    ~TTrzt_Agr_HistoryForm() override;

    // Shows the version version stands on (its tranzit_doc_id and doc_id) as pages of the
    // order type; a type that is no agreement shows nothing new. The row is read again from
    // its table: version may go once this returns.
    void ShowVersion(TDataSet &version, const QString &orderTypeId);

    // The page of tab 1 or 2; null before a version was shown there.
    TfrmBaseTranzitView *Page(int tab) const;

private:
    struct TTab;
    void showHistoryPage(TTab &tab, const QString &table, int tranzitDocId, int docId);

    std::unique_ptr<Ui::TTrzt_Agr_HistoryForm> ui;
    std::unique_ptr<TTab> m_tabs[2];
    QString m_kind; // the kind of agreement the pages were made for
};

// Shows the version version stands on in the window (made when there is none) and raises it.
// The title is title, else the version's sending and receipt: "Не отослано, " or "Отослано
// dd.MM.yyyy, ", then "не получено" or "получено dd.MM.yyyy" (version then needs send_time and
// recipient_deliv_time).
void ShowTranzitAgreementHistory(TDataSet &version, const QString &orderTypeId,
                                 const QString &title);
// The window, when there is one.
TTrzt_Agr_HistoryForm *TranzitAgreementHistoryForm();
// Frees the window and its pages.
void FreeTranzitAgreementHistory();

} // namespace tarn

#pragma once

#include "ol_advice_pages.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class QTableWidget;

namespace Ui {
class TfrmOLCorpActDocs;
class TfrmOLCorpActList;
class TfrmOLCorpActReqv;
class TfrmOLCorpActRest;
class TfrmOLCorpActUnregListView;
} // namespace Ui

namespace tarn {

class TDBOrder62;
class TfrmOlErrors;
class TfrmOlShareholderTable;

// ---- Texts and small rules of the corporate-action pages.

// An error code of the depository's check as the unregistered-data page shows it: a code of one
// or two characters padded on the left with "0" to three ("7" -> "007"); others as they are.
QString CheckErrorCodeText(const QString &code);
// The clients' codes joined by ";", each code once: a code is skipped only when the same whole
// code was taken before ("AB" after "ABC" is kept).
QString JoinShareholderCodes(const QStringList &codes);

// The newest notice of the corporate action whose pages show it: the title page's parameter
// "AdviceDocID" when it stored one, else read for the page's document.
int CorpActionNoticeDocID(const TfrmBaseOrderView &page, int storedAdviceDocId);

// Page "ol_corpact_title": the newest notice of the corporate action, its caption with the
// moment the depository stops taking orders.
class TfrmOLCorpActTitle final : public TfrmOLAdviceTitle
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmOLCorpActTitle)

public:
    explicit TfrmOLCorpActTitle(QWidget *parent = nullptr);
    ~TfrmOLCorpActTitle() override;
    void Open(int docId) override;
};

// Page "ol_corpact_format": the list format of the newest notice.
class TfrmOLCorpActFormat final : public TfrmOLAdviceFormat
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmOLCorpActFormat)

public:
    explicit TfrmOLCorpActFormat(QWidget *parent = nullptr);
    ~TfrmOLCorpActFormat() override;

protected:
    int AdviceDocID() const override;
};

// Page "ol_corpact_reqv": the requisites of the newest notice, with the notice they came from.
class TfrmOLCorpActReqv final : public TfrmOLAdviceReqv
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmOLCorpActReqv)

public:
    explicit TfrmOLCorpActReqv(QWidget *parent = nullptr);
    ~TfrmOLCorpActReqv() override;
    void Open(int docId) override;
    QString NoteText() const;

protected:
    int AdviceDocID() const override;

private:
    std::unique_ptr<Ui::TfrmOLCorpActReqv> m_ui;
    QLabel *m_note;
};

// Page "ol_corpact_rest": the corporate action's own balances by rest type. A click on the mark
// column of rest type 1 ("Сверено") or 4 ("Обработано") toggles the row's compared mark; a
// compared row changed by a later notice is red.
class TfrmOLCorpActRest final : public TfrmOLAdviceRest
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmOLCorpActRest)

public:
    explicit TfrmOLCorpActRest(QWidget *parent = nullptr);
    ~TfrmOLCorpActRest() override;
    void Open(int docId) override;

    // The mark column of rest type 1 and 4.
    int MarkColumn(int restType) const;
    // Toggles the compared mark of the grid row (rest type 1 or 4) and shows the balances again.
    void ToggleCompared(int restType, int gridRow);
    bool NoteShown() const;
    QString NoteText() const;

protected:
    int AdviceDocID() const override;
    void ReadRests(int restType,
                   const std::function<void(const TQVTADOQuery &row)> &visit) override;
    void RestRowAdded(int restType, int gridRow, const TQVTADOQuery &row) override;

private:
    std::unique_ptr<Ui::TfrmOLCorpActRest> m_ui;
    int m_corpActionId = -1;
    QFrame *m_notePanel;
    QLabel *m_note = nullptr;
};

// Page "ol_corpact_list": the owner list the depository registered, with each client's
// registration errors, and the loading of the list from the newest report that carries it.
// The page owns the owner-list model it opens and makes it the open one while it lives.
class TfrmOLCorpActList final : public TfrmOLAdviceList
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmOLCorpActList)

public:
    explicit TfrmOLCorpActList(QWidget *parent = nullptr);
    ~TfrmOLCorpActList() override;
    void Open(int docId) override;
    void Activate() override;

    bool UpdatePanelShown() const;
    TDBOrder62 *Model() const { return m_model.get(); }
    TfrmOlShareholderTable &Table() const { return *m_table; }
    TfrmOlErrors &Errors() const { return *m_errors; }
    // "Обновить зарег. список".
    void UpdateRegisteredList();
    // The double click on a client: the client dialog, read only.
    void ShowCurrentClient();

protected:
    int AdviceDocID() const override;

private:
    void showErrorsOfCurrent();

    std::unique_ptr<Ui::TfrmOLCorpActList> m_ui;
    int m_corpActionId = -1;
    std::unique_ptr<TDBOrder62> m_model;
    QFrame *m_updatePanel = nullptr;
    QPushButton *m_update = nullptr;
    TfrmOlShareholderTable *m_table = nullptr;
    TfrmOlErrors *m_errors = nullptr;
};

// Page "ol_corpact_docs": the reports, notices and orders of the corporate action; opening,
// printing, and rebuilding the balances from a chosen notice.
class TfrmOLCorpActDocs final : public TfrmBaseOrderView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmOLCorpActDocs)

public:
    explicit TfrmOLCorpActDocs(QWidget *parent = nullptr);
    ~TfrmOLCorpActDocs() override;
    void Open(int docId) override;
    void Activate() override;

    QTableWidget &Grid() const { return *m_grid; }
    // The document of the grid's current row; 0 when none.
    int CurrentDocID() const;
    bool SelectDocument(int docId);
    // "Открыть", "Печать", "Просмотр".
    void OpenCurrent();
    void PrintCurrent(bool preview);
    // "Исправить остатки": the type-1 balances of the chosen notice replace the corporate
    // action's, and a corporate action not needing a list goes back to "OLNEW" unless the
    // notice says so, all in one transaction.
    void FixRests();

private:
    void reload();

    std::unique_ptr<Ui::TfrmOLCorpActDocs> m_ui;
    int m_corpActionId = -1;
    QTableWidget *m_grid = nullptr;
    QList<int> m_docIds; // per grid row
    QList<QString> m_docTypes;
};

// One entry of the unregistered-data page's list: the order sent and the report that checked
// it. Owned by the page.
struct TReportInfo
{
    int OrderDocID = 0;
    qint64 ReportID = 0;
};

// Page "ol_corpact_unreg": for each checked list, the clients the depository did not register.
// Stores "ShareholderCodes" and "ShListOrderDocId" for the editor's new list from errors.
class TfrmOLCorpActUnregListView final : public TfrmBaseOrderView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmOLCorpActUnregListView)

public:
    explicit TfrmOLCorpActUnregListView(QWidget *parent = nullptr);
    ~TfrmOLCorpActUnregListView() override;
    void Open(int docId) override;
    void Close() override;

    QComboBox &List() const { return *m_list; }
    QTableWidget &Grid() const { return *m_grid; }
    const TReportInfo *Info(int entry) const;
    void ChooseEntry(int entry);

private:
    std::unique_ptr<Ui::TfrmOLCorpActUnregListView> m_ui;
    QComboBox *m_list = nullptr;
    QTableWidget *m_grid = nullptr;
    std::vector<std::unique_ptr<TReportInfo>> m_infos;
};

// Registers the seven pages of a corporate action in OrderEditorFactory() by page code.
void RegisterCorpActionPages();

} // namespace tarn

#pragma once

#include "registrar_page_parts.h"

#include <orders/base_order_view.h>
#include <orders/order_editor_factory.h>

#include <QString>

#include <memory>
#include <vector>

class QLineEdit;

namespace Ui {
class TfrmOrder170BaseView;
}

namespace tarn {

class TCheckCollection;
class TDBCodeEdit;
class TfrmAddInfo170;
class TfrmAnkOfDealView;
class TfrmSecList;
class TOrderBodyTable;

// The deal order types, in the order of their page UIDs' table.
enum class TDealType { o170, o171, o172, o173, o176, o177, o1720, o1730, o162, o163 };

// Whether a deal carries the deal questionnaire ("ANK_DEAL_1").
enum class TDealQuestionnaire {
    None,      // never
    BySection, // while the target section begins with "37"; REP_FORM follows
    Always,    // always; Open puts REP_FORM to "2" and the rules of variant "2"
    AlwaysEach // always; each answer puts REP_FORM to "2" and the rules of variant "2"
};

// What one deal page (a type in a version) is: one row of the table in order170_views.cpp.
struct TDealPage
{
    TDealType Type;
    int Version;               // 1 to 4
    const char16_t *OrderType; // "17/0"
    const char16_t *Uid;       // "170_1"
    TDealQuestionnaire Questionnaire;
    bool HideSourceAndList;    // no source account panel, no securities list
    bool HidePayment;          // no payment requisites
    bool Bics;                 // the payment block shows the two BIC edits
    bool AddInfoPanel;         // the edit of ADD_INFO
    bool AddInfoFrame;         // ADD_INFO composed by TfrmAddInfo170
    bool BlockSecurities;      // the box "С предварительной блокировкой ценных бумаг"
    bool PaymentPair;          // the sum and the currency required together
    bool OneSecurity;          // at most one securities line
};

// The row of the type in the version.
const TDealPage &DealPage(TDealType type, int version);

// The payment sum and currency are required as a pair: their checks are removed and their
// edits painted normally; when either holds a text, both get a required check and the colour.
void UpdatePaymentPairChecks(TCheckCollection &checks, QLineEdit *sum, QLineEdit *currency);

// The page of every deal order (16/2, 16/3, 17/x) over one row of order170 with a securities
// list (direction "N", mode 0): the counterparty, the source and target depositor, account and
// section, the deal and its transit agreement, the payment requisites, the basis. The page row
// (TDealPage) says what a type in a version shows and does. The deal questionnaire of the
// document, when there is one, edits the same row: this page owns the body table, writes it
// once and cancels it once. Lookups narrow with bound values. GUI thread.
class TfrmOrder170BaseView : public TfrmBaseOrderView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmOrder170BaseView)

public:
    ~TfrmOrder170BaseView() override;

    void Open(int docId) override;
    void Cancel() override;
    void Save() override;
    void SaveCommitted() override;
    bool IsModified() const override;
    bool CheckDetails(const TListError &errors) override;
    void Close() override;
    void Activate() override;
    // The base's checks, the bank requisites when the payment is in roubles, both depo
    // accounts: lvError when any of these failed.
    quint8 SyntaxCheck(int docId) override;

    // Whether the deal carries the questionnaire (see TDealQuestionnaire); may set REP_FORM.
    virtual bool AnketExists();
    // The same answer without touching the row: what opening a document may ask.
    bool QuestionnaireApplies() const;

    // The published handlers.
    void CEKontrAgentExit();
    void CEDepoOutEnter();
    void CEDepoInEnter();
    void CESchetOutEnter();
    void CESchetInEnter();
    // Leaving the target section switches the questionnaire (pages that carry it by section).
    void CESchetInExit();
    void DBSumKeyUp();
    void OpenAgrementClick();
    // The transit agreement the order settles: the single AGR_ORD link's doc1_id, else -1.
    int GetAgrementDocID() const;
    // The version-4 handler of the sum and currency edits.
    void FieldValueChange();

    const TDealPage &PageRow() const { return m_page; }
    // The body table the questionnaire borrows; owned by this page.
    TOrderBodyTable &BodyTable() const { return *tblOrder; }
    TfrmSecList &SecList() const;
    TfrmAddInfo170 &AddInfoFrame() const;

protected:
    TfrmOrder170BaseView(const TDealPage &page, QWidget *parent);

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setupLookups();
    void bindFields();
    void showPanels();
    // The questionnaire page of the document; throws "Форма "ANK_DEAL_1" не найдена".
    TfrmAnkOfDealView &questionnaire() const;
    bool hasQuestionnairePage() const;
    void followRepForm(bool anket);
    void forceRepForm2();
    void copyDealQuestionnaire();
    bool checkBankRequisites();

    TDealPage m_page;
    std::unique_ptr<Ui::TfrmOrder170BaseView> ui;
    TYesNoBoxes m_boxes;
};

// The pages of one type, each version deriving from the previous one; what a version adds is
// its row of the table (DealPage). The class names are those the page registry reports.
template <TDealType Type, int Version>
class TDealOrderView : public TDealOrderView<Type, Version - 1>
{
public:
    explicit TDealOrderView(QWidget *parent = nullptr)
        : TDealOrderView(DealPage(Type, Version), parent)
    {}

protected:
    TDealOrderView(const TDealPage &page, QWidget *parent)
        : TDealOrderView<Type, Version - 1>(page, parent)
    {}
};

template <TDealType Type>
class TDealOrderView<Type, 1> : public TfrmOrder170BaseView
{
public:
    explicit TDealOrderView(QWidget *parent = nullptr)
        : TDealOrderView(DealPage(Type, 1), parent)
    {}

protected:
    TDealOrderView(const TDealPage &page, QWidget *parent)
        : TfrmOrder170BaseView(page, parent)
    {}
};

using TfrmOrder170View = TDealOrderView<TDealType::o170, 1>;
using TfrmOrder170View2 = TDealOrderView<TDealType::o170, 2>;
using TfrmOrder170View3 = TDealOrderView<TDealType::o170, 3>;
using TfrmOrder170View4 = TDealOrderView<TDealType::o170, 4>;
using TfrmOrder171View = TDealOrderView<TDealType::o171, 1>;
using TfrmOrder171View2 = TDealOrderView<TDealType::o171, 2>;
using TfrmOrder171View3 = TDealOrderView<TDealType::o171, 3>;
using TfrmOrder171View4 = TDealOrderView<TDealType::o171, 4>;
using TfrmOrder172View = TDealOrderView<TDealType::o172, 1>;
using TfrmOrder172View2 = TDealOrderView<TDealType::o172, 2>;
using TfrmOrder172View3 = TDealOrderView<TDealType::o172, 3>;
using TfrmOrder172View4 = TDealOrderView<TDealType::o172, 4>;
using TfrmOrder173View = TDealOrderView<TDealType::o173, 1>;
using TfrmOrder173View2 = TDealOrderView<TDealType::o173, 2>;
using TfrmOrder173View3 = TDealOrderView<TDealType::o173, 3>;
using TfrmOrder173View4 = TDealOrderView<TDealType::o173, 4>;
using TfrmOrder176View = TDealOrderView<TDealType::o176, 1>;
using TfrmOrder176View2 = TDealOrderView<TDealType::o176, 2>;
using TfrmOrder176View3 = TDealOrderView<TDealType::o176, 3>;
using TfrmOrder176View4 = TDealOrderView<TDealType::o176, 4>;
using TfrmOrder177View = TDealOrderView<TDealType::o177, 1>;
using TfrmOrder177View2 = TDealOrderView<TDealType::o177, 2>;
using TfrmOrder177View3 = TDealOrderView<TDealType::o177, 3>;
using TfrmOrder177View4 = TDealOrderView<TDealType::o177, 4>;
using TfrmOrder1720View = TDealOrderView<TDealType::o1720, 1>;
using TfrmOrder1720View2 = TDealOrderView<TDealType::o1720, 2>;
using TfrmOrder1720View3 = TDealOrderView<TDealType::o1720, 3>;
using TfrmOrder1720View4 = TDealOrderView<TDealType::o1720, 4>;
using TfrmOrder1730View = TDealOrderView<TDealType::o1730, 1>;
using TfrmOrder1730View2 = TDealOrderView<TDealType::o1730, 2>;
using TfrmOrder1730View3 = TDealOrderView<TDealType::o1730, 3>;
using TfrmOrder1730View4 = TDealOrderView<TDealType::o1730, 4>;
using TfrmOrder162View = TDealOrderView<TDealType::o162, 1>;
using TfrmOrder162View2 = TDealOrderView<TDealType::o162, 2>;
using TfrmOrder162View3 = TDealOrderView<TDealType::o162, 3>;
using TfrmOrder162View4 = TDealOrderView<TDealType::o162, 4>;
using TfrmOrder163View = TDealOrderView<TDealType::o163, 1>;
using TfrmOrder163View2 = TDealOrderView<TDealType::o163, 2>;
using TfrmOrder163View3 = TDealOrderView<TDealType::o163, 3>;
using TfrmOrder163View4 = TDealOrderView<TDealType::o163, 4>;

// The four version pages of the deal type under their UIDs, named TfrmOrder<type>View with the
// version from 2 on ("TfrmOrder170View", "TfrmOrder170View2").
std::vector<TOrderPage> DealOrderPages(TDealType type);

} // namespace tarn

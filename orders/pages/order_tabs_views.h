#pragma once

#include <documents/codes/doc_codes.h>
#include <orders/base_order_view.h>

#include <memory>

namespace Ui {
class TfrmOrder84View;
class TfrmOrder901View;
} // namespace Ui

namespace tarn {

class TDBCodeEdit;
class TDBRadioGroup;
class TfrmDepAccSec;

// A page whose order carries lists of codes beside its body row (account types, section types,
// depositors, account codes, section codes, depositories): the rows of o84_tabs of the document
// in tblTabs, opened when a list is first shown and from then on saved, cancelled and closed
// with the body row. Registered under no page UID. GUI thread.
class TfrmBaseOrderTabsView : public TfrmBaseOrderView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmBaseOrderTabsView)

public:
    explicit TfrmBaseOrderTabsView(QWidget *parent = nullptr);
    ~TfrmBaseOrderTabsView() override;

    // The list dialog of one kind over the document's rows of that kind; a change it reports
    // marks the page modified. Throws the database's errors of the first opening.
    void ShowTabs(TOrderTabType kind);

    void Cancel() override;
    void Save() override;
    void SaveCommitted() override;
    bool IsModified() const override;
    void Close() override;

    // The document's tab rows; closed until the first ShowTabs.
    TOrderBodyTable *tblTabs() const { return m_tabs; }

protected:
    // Opens tblTabs on the document's rows when closed; the filter off either way.
    TOrderBodyTable &OpenTabsUnfiltered();

private:
    TOrderBodyTable *m_tabs = nullptr; // child
};

// Order 84 ("84_1", body table order84): blocking and unblocking operations on a depo account
// (the account and its section typed), on its new sections and on one section, each a block
// code with its reason; the account types, section types and depositors it applies to as tab
// lists. A new document takes the first block code of the directory in all three. GUI thread.
class TfrmOrder84View : public TfrmBaseOrderTabsView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmOrder84View)

public:
    explicit TfrmOrder84View(QWidget *parent = nullptr);
    ~TfrmOrder84View() override;

    void Open(int docId) override;

    void Button1Click();
    void Button2Click();
    void Button3Click();

    Ui::TfrmOrder84View &Form() const { return *ui; }

protected:
    // version: 1 for "84_1", 2 for "84_2" (the chooser and the bases shown).
    TfrmOrder84View(QWidget *parent, int version);

private:
    std::unique_ptr<Ui::TfrmOrder84View> ui;
};

// "84_2": the account chosen with its depositor, the basis of the block and the basis of the
// block being lifted, which block code "2" requires; a reason goes with block codes "1" and "2"
// only. GUI thread.
class TfrmOrder84View2 final : public TfrmOrder84View
{
    Q_OBJECT
public:
    explicit TfrmOrder84View2(QWidget *parent = nullptr);

    void Activate() override;
    quint8 SyntaxCheck(int docId) override;

    // Any of the three block codes changed (also when the row shows): the lifted block's basis
    // and the reasons follow.
    void edPermitOperDaChange();

private:
    bool m_docDateOffRequired = false;
};

// "90_1_1" (body table order901): where the sections of the order's accounts are opened, and
// the account types, section types, depositors, account codes and section codes (and, for
// sub-depositories, the depositories) it applies to as tab lists. GUI thread.
class TfrmOrder901View final : public TfrmBaseOrderTabsView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmOrder901View)

public:
    explicit TfrmOrder901View(QWidget *parent = nullptr);
    ~TfrmOrder901View() override;

    void Open(int docId) override;
    // Any choice but "Субдепозитарии" drops the document's depositories, also those stored
    // when no list was opened in this session: they would contradict open_sections.
    void Save() override;

    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();
    void Button5Click();
    void btDepositsClick();
    void rgOpenSectionsChange();

    Ui::TfrmOrder901View &Form() const { return *ui; }

private:
    std::unique_ptr<Ui::TfrmOrder901View> ui;
};

} // namespace tarn

#pragma once

#include "order_anket_choice_view.h"

#include <QDate>

#include <functional>
#include <memory>

namespace Ui {
class TfrmOrder01View;
class TfrmOrder03View;
} // namespace Ui

namespace tarn {

class TDBCodeEdit;
class TfrmSecList;

// Order 01 ("01_1"), opening a depo account on the body table order01: the depository
// agreement, the account type, the depositor or place of safekeeping (CEStore) with its
// questionnaire, and the account's sections (the securities list in its sections layout). The
// depositor defaults to the own code for an order to the depository. Save writes the two fixed
// columns TRANS_NOT "N" and DP_IS_OPER "1". Later versions ("01_2", "01_3") differ in what the
// version table of order01_03_views.cpp says: the questionnaire form's version and, from "01_3",
// the hidden questionnaire check and the coding rule of depositor codes. GUI thread.
class TfrmOrder01View : public TfrmOrderAnketChoiceView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmOrder01View)

public:
    explicit TfrmOrder01View(QWidget *parent = nullptr);
    ~TfrmOrder01View() override;

    void Open(int docId) override;
    void Activate() override;
    void Save() override;
    void Cancel() override;
    void SaveCommitted() override;
    bool IsModified() const override;
    void Close() override;
    // The sections list's checks (variant "1").
    bool CheckDetails(const TListError &errors) override;
    // With the version's checks: a new questionnaire checked as one error, the depositor's
    // code against the participants' codes; then the base checks.
    quint8 SyntaxCheck(int docId) override;

    void rbChangeChange();
    TfrmSecList &SecList() const;
    TDBCodeEdit *CEStore() const;
    // Today for the coding rule (the current date unless set).
    void SetClock(std::function<QDate()> today) { m_today = std::move(today); }

protected:
    // version: the row of the version table (1 for "01_1").
    TfrmOrder01View(QWidget *parent, int version);

    void SaveDetails() override;

private:
    void checkCodingRule();

    std::unique_ptr<Ui::TfrmOrder01View> ui;
    int m_version = 1;
    std::function<QDate()> m_today;
};

// "01_2": the questionnaire form of version 2.
class TfrmOrder01View2 : public TfrmOrder01View
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmOrder01View2)

public:
    explicit TfrmOrder01View2(QWidget *parent = nullptr);
    ~TfrmOrder01View2() override;

protected:
    TfrmOrder01View2(QWidget *parent, int version);
};

// "01_3": the questionnaire form of version 3 and the version's own checks.
class TfrmOrder01View3 final : public TfrmOrder01View2
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmOrder01View3)

public:
    explicit TfrmOrder01View3(QWidget *parent = nullptr);
    ~TfrmOrder01View3() override;
};

// Order 03 ("03_1"), appointing the operator of an account section on the body table order03:
// the initiator's account (CESchetNum) and section (CESchetIn, narrowed to the account on
// entry) and the operator (CEOperator) with the operator's questionnaire. "03_2" and "03_3"
// change only the questionnaire form's version. GUI thread.
class TfrmOrder03View : public TfrmOrderAnketChoiceView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmOrder03View)

public:
    explicit TfrmOrder03View(QWidget *parent = nullptr);
    ~TfrmOrder03View() override;

    void Open(int docId) override;
    void Activate() override;

    void RBChangeChange();
    // Entering the section: the sections of the initiator's typed account.
    void CESchetInEnter();

protected:
    TfrmOrder03View(QWidget *parent, int version);

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::unique_ptr<Ui::TfrmOrder03View> ui;
    int m_version = 1;
};

class TfrmOrder03View2 : public TfrmOrder03View
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmOrder03View2)

public:
    explicit TfrmOrder03View2(QWidget *parent = nullptr);
    ~TfrmOrder03View2() override;

protected:
    TfrmOrder03View2(QWidget *parent, int version);
};

class TfrmOrder03View3 final : public TfrmOrder03View2
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmOrder03View3)

public:
    explicit TfrmOrder03View3(QWidget *parent = nullptr);
    ~TfrmOrder03View3() override;
};

} // namespace tarn

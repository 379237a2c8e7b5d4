#pragma once

#include "order_anket_base_view.h"

#include <memory>

class QAbstractButton;

namespace Ui {
class TfrmOrder05BaseView;
}

namespace tarn {

class TDBCodeEdit;
class TDBRadioGroup;

// The pages of orders 05 and 06 and their versions, one row each of the version table in
// order05_06_views.cpp: the person kind (05 a legal entity, 06 an individual), the
// questionnaire form's version, whether the CHANGE group offers the kinds of questionnaire
// change (version 2 on) and whether a changed questionnaire is checked hidden.
enum class TAnketaOrderPage { Order05_1, Order06_1, Order05_2, Order06_2, Order05_3, Order05_4 };

// What orders 05 and 06 share, on the body tables order05 and order06: the kind of change
// (rgChange, CHANGE), the questionnaire's code (CEAnketaCode, PERSON_C, always saved with Latin
// letters for look-alike Cyrillic ones) and the button "Анкета >>" (btAnketa). From version 2
// the CHANGE items are the kinds of questionnaire change (those only the depository's own
// workstation offers need the setting QVT), each with the lookup of its persons, and a code
// with other characters than a questionnaire code's cannot be saved. The page's questionnaire
// form is made on first ask and lives as long as the page. Not registered; GUI thread.
class TfrmOrder05BaseView : public TfrmOrderAnketBaseView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmOrder05BaseView)

public:
    ~TfrmOrder05BaseView() override;

    void Open(int docId) override;
    void Activate() override;
    void Save() override;
    bool CanSave(QString &reason) override;
    quint8 SyntaxCheck(int docId) override;
    // The questionnaire form of the person kind, bound to the current questionnaire row; null
    // when the directories' forms are not installed.
    IAnketaForm *QuestionnaireForm() override;

    // Whether the chosen kind of change is a client's questionnaire ("5", "3"); never on
    // version 1.
    bool IsClientAnketa() const;
    // The questionnaire form's mode for the chosen kind of change.
    int AnketaMode() const { return IsClientAnketa() ? 1 : 0; }
    // "Анкета >>".
    void BitBtnAnketaClick();
    // The CHANGE group changed: the questionnaire code looks up the persons of the kind.
    void rgChangeChange();

    TDBRadioGroup *rgChange() const;
    TDBCodeEdit *CEAnketaCode() const;
    QAbstractButton *btAnketa() const;

protected:
    TfrmOrder05BaseView(QWidget *parent, TAnketaOrderPage page);

private:
    std::unique_ptr<Ui::TfrmOrder05BaseView> ui;
    TAnketaOrderPage m_page;
    std::unique_ptr<IAnketaForm> m_questionnaireForm;
};

// Order 05 ("05_1"): the questionnaire of a legal entity. GUI thread.
class TfrmOrder05View : public TfrmOrder05BaseView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmOrder05View)

public:
    explicit TfrmOrder05View(QWidget *parent = nullptr);
    ~TfrmOrder05View() override;

protected:
    TfrmOrder05View(QWidget *parent, TAnketaOrderPage page);
};

// "05_2": six kinds of questionnaire change.
class TfrmOrder05View2 : public TfrmOrder05View
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmOrder05View2)

public:
    explicit TfrmOrder05View2(QWidget *parent = nullptr);
    ~TfrmOrder05View2() override;

protected:
    TfrmOrder05View2(QWidget *parent, TAnketaOrderPage page);
};

// "05_3": the questionnaire form of version 2.
class TfrmOrder05View3 : public TfrmOrder05View2
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmOrder05View3)

public:
    explicit TfrmOrder05View3(QWidget *parent = nullptr);
    ~TfrmOrder05View3() override;

protected:
    TfrmOrder05View3(QWidget *parent, TAnketaOrderPage page);
};

// "05_4": the questionnaire form of version 3, the questionnaire checked hidden.
class TfrmOrder05View4 final : public TfrmOrder05View3
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmOrder05View4)

public:
    explicit TfrmOrder05View4(QWidget *parent = nullptr);
    ~TfrmOrder05View4() override;
};

// Order 06 ("06_1"): the questionnaire of an individual. GUI thread.
class TfrmOrder06View : public TfrmOrder05BaseView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmOrder06View)

public:
    explicit TfrmOrder06View(QWidget *parent = nullptr);
    ~TfrmOrder06View() override;

protected:
    TfrmOrder06View(QWidget *parent, TAnketaOrderPage page);
};

// "06_2": five kinds of questionnaire change, the initiator's questionnaire checked hidden.
class TfrmOrder06View2 final : public TfrmOrder06View
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmOrder06View2)

public:
    explicit TfrmOrder06View2(QWidget *parent = nullptr);
    ~TfrmOrder06View2() override;
};

} // namespace tarn

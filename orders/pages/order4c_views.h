#pragma once

#include "registrar_page_parts.h"

#include <orders/base_order_view.h>

#include <QString>

#include <memory>

namespace Ui {
class TfrmOrder4CView;
}

namespace tarn {

class TDataSet;

// Order 4C (body table order4c): information on an earlier order ("1"), a report again ("2"),
// an operation ("3"), or the orders or reports of a period ("4", "5"); the kind of request
// shows the one panel it needs, and Save empties the columns of the others. GUI thread.
class TfrmOrder4CView : public TfrmBaseOrderView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmOrder4CView)

public:
    explicit TfrmOrder4CView(QWidget *parent = nullptr);
    ~TfrmOrder4CView() override;

    void Open(int docId) override;
    void Save() override;
    void Activate() override;

    // The kind of request changed: its required marks and its panel (published handler).
    virtual void edREP_FORMChange();

protected:
    Ui::TfrmOrder4CView &Form() const { return *ui; }
    TYesNoBoxes &Boxes() { return m_boxes; }

private:
    void markRequired();
    void showPanels();

    std::unique_ptr<Ui::TfrmOrder4CView> ui;
    TYesNoBoxes m_boxes;
};

// What a third person's five delivery fields held when the flag was taken off, so that
// putting it on again brings them back (the delivery comes back as "LETR" whatever it was).
// Owned by its page.
class TThirdPersonRec
{
public:
    // Takes the five columns of the row when it is open.
    void SaveFields(const TDataSet &table);
    // Delivery "LETR", and what SaveFields took when Saved.
    void RestoreFields(TDataSet &table);
    // Empties each of the five columns that holds a text.
    static void ClearPersonFields(TDataSet &table);
    bool Saved() const { return m_saved; }

private:
    QString m_fullName;
    QString m_address;
    QString m_delivery;
    QString m_contact;
    QString m_telephone;
    bool m_saved = false;
};

// "4C_2": the reports may go to a third person, on paper by registered letter, with its name,
// address, delivery, contact and telephone, required while the flag is on.
class TfrmOrder4CView2 final : public TfrmOrder4CView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmOrder4CView2)

public:
    explicit TfrmOrder4CView2(QWidget *parent = nullptr);
    ~TfrmOrder4CView2() override;

    void Open(int docId) override;
    void Close() override;
    quint8 SyntaxCheck(int docId) override;

    void edREP_FORMChange() override;
    void cbThirdPersonClick();

private:
    // Locks or opens the five fields and the form choice by the flag; a user's click also sets
    // the paper form and brings back, or keeps and empties, the fields.
    void UpdateThirdPerson(bool userAction);

    std::unique_ptr<TThirdPersonRec> m_thirdPerson;
};

} // namespace tarn

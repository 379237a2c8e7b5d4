#pragma once

#include "rzq_doc_body_page.h"

#include <memory>

namespace Ui {
class TRZQDocAdmInfo_page;
}

namespace tarn {

// The body page of the bank's administrative and information instructions (depo_order_adm):
// the form code, instruction type and message function, the account holder with the account,
// the requested statement form and its date or period, the opening of a section, the link to an
// earlier instruction, the security, the initiator and a free remark. Not registered itself.
// GUI thread.
class TRZQDocAdmInfo_page : public TRZQDocBody_page
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TRZQDocAdmInfo_page)

public:
    ~TRZQDocAdmInfo_page() override;

    void Open(int docId) override;

    // The section's destination changed: its name from the centre's destinations.
    void SectionTypeChanged();

protected:
    explicit TRZQDocAdmInfo_page(QWidget *parent = nullptr);

    QStringList ReferenceColumns() const override;
    // The heading and the root of the document; parts the page does not show are hidden.
    virtual void Customize() = 0;
    Ui::TRZQDocAdmInfo_page &Form() const { return *ui; }

private:
    void setLookups();

    std::unique_ptr<Ui::TRZQDocAdmInfo_page> ui;
    bool m_loading = false;
};

// "RZQ_OrderAdm": a change of client or account details (no security, statement form or date).
class TRZQDocAdm_page final : public TRZQDocAdmInfo_page
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TRZQDocAdm_page)

public:
    explicit TRZQDocAdm_page(QWidget *parent = nullptr);
    ~TRZQDocAdm_page() override;

protected:
    void Customize() override;
};

// "RZQ_OrderInfo": a request for a statement (no opening of a section).
class TRZQDocInfo_page final : public TRZQDocAdmInfo_page
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TRZQDocInfo_page)

public:
    explicit TRZQDocInfo_page(QWidget *parent = nullptr);
    ~TRZQDocInfo_page() override;

protected:
    void Customize() override;
};

} // namespace tarn

#pragma once

#include "security_codes.h"

#include <ui/code_edit/code_edit_columns.h>
#include <ui/forms/directory_item_base.h>

#include <QFrame>
#include <QStringList>

#include <memory>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace Ui {
class TfrmDirectoryItemSecurity;
class TRZQSecurityFrame;
} // namespace Ui

namespace tarn {

class TDBCodeEdit;
class TFieldBinder;

// The identification of a security that the RZQ bank's documents need: the data distribution
// centre (dc), the type, serial number, own code, CFI classification and financial instrument
// type. Bound to the security card's row; GUI thread.
class TRZQSecurityFrame final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TRZQSecurityFrame)

public:
    explicit TRZQSecurityFrame(QWidget *parent = nullptr);
    ~TRZQSecurityFrame() override;

    void Bind(TFieldBinder &source);
    TDBCodeEdit *edDc() const;
    // Looks the centres up again (after the editor entered one).
    void RefreshDc();

Q_SIGNALS:
    // The centre's code changed.
    void OnDcChange(tarn::TRZQSecurityFrame *frame, tarn::TChangeCircumstances circumstances);

private:
    std::unique_ptr<Ui::TRZQSecurityFrame> ui;
};

// The editor of one security of the securities directory. A new security is entered in two
// steps: the first page asks for the issuer (an existing one or the name of a new one), the
// registrar and the state registration number and enters what is missing (the issuer, the own
// distribution centre, a generated code); the second page is the card, whose folding part
// holds the RZQ frame. Issuers entered while it is open go away when the window cancels its
// updates. Owned by the directory window; GUI thread.
class TfrmDirectoryItemSecurity final : public TfrmDirectoryItemBase
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmDirectoryItemSecurity)

public:
    explicit TfrmDirectoryItemSecurity(QWidget *parent = nullptr);
    ~TfrmDirectoryItemSecurity() override;

    TRZQSecurityFrame *Frame() const { return m_frame; }
    const QStringList &AddedIssuers() const { return m_addedIssuers; }
    // The draw of the codes' starting numbers (tests fix it); random when empty.
    void SetCodeDraw(TCodeNumberDraw draw) { m_draw = std::move(draw); }

    void SetDataSet(TDataSet *dataSet) override;
    bool Execute() override;
    void CancelUpdates(TDataSet &dataSet) override;

    // The registration number holds 20 characters for the depository's own centre "QVT",
    // 32 for the others.
    void UpdateStateRegLength(tarn::TRZQSecurityFrame *frame);
    void ShowMore();
    void btnMoreClick();
    void btnNextClick();
    void edBgnIssuerChange();
    void edIssueTypeCodeChange();
    void edNomValueKeyUp();

protected:
    bool CheckData() override;
    bool IsDataModified() const override;
    void FormShow() override;

private:
    QString newSecurityCode() const;
    void setValue(const QString &field, const QVariant &value);
    void showFlags();

    std::unique_ptr<Ui::TfrmDirectoryItemSecurity> ui;
    TRZQSecurityFrame *m_frame; // child of pnlHide
    QPushButton *btnNext;       // in the bottom row
    QStringList m_addedIssuers;
    TCodeNumberDraw m_draw;
};

// The securities directory's editor, for the directory window to make.
std::unique_ptr<TfrmDirectoryItemBase> MakeSecurityEditor(QWidget *parent);

} // namespace tarn

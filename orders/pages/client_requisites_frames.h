#pragma once

#include <ui/forms/frame_base.h>

#include <QString>

#include <memory>

class QLabel;
class QLineEdit;

namespace Ui {
class TframeClientRequisitions;
class TframeClientRequisitionsEx;
} // namespace Ui

namespace tarn {

class IPersonRegDocsFrame;
class TDBCodeEdit;
class TDBRadioGroup;
class TDataSet;

// The columns and captions one embedding gives the four controls of a client requisites frame
// (a page embeds the frame several times over different columns of its body row).
struct TClientRequisitesBindings
{
    QString Code = QStringLiteral("sender_cod");
    QString FullName = QStringLiteral("full_name");
    QString Bic = QStringLiteral("person_bic");
    QString Account = QStringLiteral("sr_acc_c");
    QString CodeCaption = QStringLiteral("Код отправителя");
    QString FullNameCaption = QStringLiteral("Полное наименование\nюр.лица / ФИО физ.лица");
    QString BicCaption = QStringLiteral("BIC/BEI ");
    QString AccountCaption = QStringLiteral("Номер счета");
    QString DialogCaption = QStringLiteral("Конктрагенты в реестрах/депозитариях");
};

// A party of a transfer order: a code picked from the contragents of registers and
// depositories, the party's full name or instead its BIC/BEI, and an account number, bound to
// the body row of the embedding page. A code typed or picked fills name and BIC from the
// directory, asking first when the user has entered requisites. Owned by its parent; GUI thread.
class TframeClientRequisitions : public TFrameBaseTypeF
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TframeClientRequisitions)

public:
    explicit TframeClientRequisitions(QWidget *parent = nullptr);
    ~TframeClientRequisitions() override;

    // Rebinds the four controls and their captions.
    void Bind(const TClientRequisitesBindings &bindings);

    void SetDataSet(TDataSet *dataSet) override;
    bool CheckData() override;

    // Copies the contragent's name and BIC into the fields of edFullName and edBic.
    virtual void FillFromContragent(const TDataSet &contragent);
    // Full name or BIC holds a text.
    virtual bool HasRequisites() const;
    // Looks the code up in contragents and fills the requisites (see the implementation).
    void ApplyContragent();

    TDBCodeEdit *edClientCode() const;
    QLineEdit *edFullName() const;
    QLineEdit *edBic() const;
    QLineEdit *edAccount() const;
    QLabel *Label1() const;
    QLabel *Label35() const;

    // The code as it was when the code edit was entered, or as last accepted.
    QString LastClientCode;
    // At least one of full name and BIC must be filled.
    bool NameOrBicRequired = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Writes value into the field a control of this frame is bound to, putting the row into
    // edit; false when it cannot.
    bool SetBoundField(QWidget *control, const QVariant &value);
    // Where descendants add their controls.
    void AddExtension(QWidget *part);

private:
    void edClientCodeEnter();
    void edClientCodeExit();
    void edClientCodeCodeChange();

    std::unique_ptr<Ui::TframeClientRequisitions> ui;
};

// The receiver of a transfer, a legal entity or an individual: the client frame with the person
// kind, the account type and the receiver's identity documents (the directories' list through
// IPersonRegDocsFrame; without it the list shows as unavailable). GUI thread.
class TframeClientRequisitionsEx : public TframeClientRequisitions
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TframeClientRequisitionsEx)

public:
    explicit TframeClientRequisitionsEx(QWidget *parent = nullptr);
    ~TframeClientRequisitionsEx() override;

    bool CheckData() override;
    void FillFromContragent(const TDataSet &contragent) override;
    bool HasRequisites() const override;

    // Binds the frame to the body row and the documents list to the order's documents query
    // (person type "O"); an empty kind becomes "J" where the row can be edited.
    void BindToOrder(TDataSet *table, TDataSet *documents);
    // "INDV", "LEGL" or empty, from the radio group.
    QString ClientType() const;

    TDBRadioGroup *rgReceiverType() const;
    TDBCodeEdit *edACC_TYPE() const;
    // Null when the directories installed no documents list.
    IPersonRegDocsFrame *frmPersonRegDocs() const { return m_documents.get(); }

private:
    bool rgReceiverTypeClick();
    void rgReceiverTypeChange();

    std::unique_ptr<Ui::TframeClientRequisitionsEx> ui;
    std::unique_ptr<IPersonRegDocsFrame> m_documents;
};

} // namespace tarn

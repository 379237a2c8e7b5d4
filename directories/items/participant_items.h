#pragma once

#include <ui/forms/directory_item_base.h>

#include <memory>

namespace Ui {
class TfrmDirectoryItemTrztContrF;
class TfrmDirectoryItemIssuers;
class TfrmDirectoryItemRegistrator;
} // namespace Ui

namespace tarn {

// A settlement participant of transit deals: a depositor ("Участник ") or a client ("Клиент",
// which carries its INN and full name); leads on to its depo accounts and payment requisites.
// Owned by the directory window; GUI thread.
class TfrmDirectoryItemTrztContrF final : public TfrmDirectoryItemBase
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmDirectoryItemTrztContrF)

public:
    explicit TfrmDirectoryItemTrztContrF(QWidget *parent = nullptr);
    ~TfrmDirectoryItemTrztContrF() override;

    bool Execute() override;
    // A type picked: the client's own fields open or close.
    void rgContragentTypeClick();
    // "Счета депо ...": the participant's depo accounts.
    void Button1Click();
    // "Платежные реквизиты ...": the participant's requisites; a participant not yet saved is
    // saved first (asked), so that it has its identifier.
    void Button2Click();

private:
    bool isClient() const;
    void showType();
    // The participant's code (and a client's INN) or a warning that stops the action.
    void requireData();

    std::unique_ptr<Ui::TfrmDirectoryItemTrztContrF> ui;
};

// An issuer of securities; "Учитываемые выпуски ..." lists its securities.
class TfrmDirectoryItemIssuers final : public TfrmDirectoryItemBase
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmDirectoryItemIssuers)

public:
    explicit TfrmDirectoryItemIssuers(QWidget *parent = nullptr);
    ~TfrmDirectoryItemIssuers() override;

    void SetupChecks(TDataSet *dataSet) override;
    void btIssuesClick();

protected:
    bool CheckData() override;

private:
    std::unique_ptr<Ui::TfrmDirectoryItemIssuers> ui;
};

// A registrar (a person marked is_registrator): its codes, the exchange format version it
// reads, its questionnaire and its securities.
class TfrmDirectoryItemRegistrator final : public TfrmDirectoryItemBase
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmDirectoryItemRegistrator)

public:
    explicit TfrmDirectoryItemRegistrator(QWidget *parent = nullptr);
    ~TfrmDirectoryItemRegistrator() override;

    void SetDataSet(TDataSet *dataSet) override;
    void SetupChecks(TDataSet *dataSet) override;
    bool Execute() override;
    void GetKeyErrorText(QString &text) const override;
    void btAnketClick();
    void btIssuesClick();

protected:
    void CheckBeforeSave(QString &errorText) override;

private:
    QString code() const;

    std::unique_ptr<Ui::TfrmDirectoryItemRegistrator> ui;
};

} // namespace tarn

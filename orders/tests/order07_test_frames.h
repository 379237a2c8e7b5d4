#pragma once

// Small requisite frames standing for the directories' rouble and currency frames that the
// order-07 dialogs of version 2 embed; shared by the order-07 page tests and the table of every
// seeded order version.

#include <ui/forms/directory_services.h>
#include <foundation/widgets/data/field_binder.h>
#include <ui/checks/check_collection.h>
#include <ui/code_edit/code_edit.h>
#include <ui/forms/frame_base.h>

#include <QFormLayout>
#include <QLineEdit>
#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

namespace tarn::test {

using namespace Qt::Literals::StringLiterals;

// A requisites frame over a few columns of o07_payment_req: one edit per field.
class TTestRequisitesFrame final : public TFrameBaseTypeF
{
public:
    TTestRequisitesFrame(QWidget *parent, const QList<std::pair<QString, QString>> &edits,
                         const QStringList &required = {})
        : TFrameBaseTypeF(parent)
        , m_required(required)
    {
        auto *layout = new QFormLayout(this);
        for (const auto &[name, field] : edits) {
            QLineEdit *edit = nullptr;
            if (field == u"currency_c"_s) {
                auto *code = new TDBCodeEdit(this);
                code->SetSQLText(u"select currency_code, name from currencies"_s);
                code->SetFieldCode(u"currency_code"_s);
                code->SetFieldName(u"name"_s);
                ds().BindControl(code, field);
                edit = code;
            } else {
                edit = new QLineEdit(this);
                ds().Bind(edit, field);
            }
            edit->setObjectName(name);
            layout->addRow(field, edit);
        }
    }

protected:
    // The given fields required, as the directories' frames require their bank's fields.
    void SetupChecks(TDataSet *dataSet) override
    {
        TFrameBaseTypeF::SetupChecks(dataSet);
        for (const QString &field : m_required)
            GetChecks().AddCheck(field, field, TCheckKind::ckRequired);
    }

private:
    QStringList m_required;
};

inline TFrameBaseTypeF *MakeTestRoubleFrame(QWidget *parent, const QStringList &required = {})
{
    return new TTestRequisitesFrame(
        parent,
        {{u"edBankName"_s, u"bank_name"_s}, {u"edBankCity"_s, u"bank_city"_s},
         {u"edBankBIC"_s, u"bank_bic"_s}, {u"edBankCorr"_s, u"bank_corr"_s},
         {u"edINN"_s, u"inn"_s}, {u"edPayName"_s, u"pay_name"_s},
         {u"edPayAccoun"_s, u"pay_accoun"_s}},
        required);
}

inline TFrameBaseTypeF *MakeTestCurrencyFrame(QWidget *parent)
{
    return new TTestRequisitesFrame(
        parent, {{u"ceCurrencyCode"_s, u"currency_c"_s}, {u"edOw_acc"_s, u"ow_acc"_s},
                 {u"edOwner_inn"_s, u"owner_inn"_s}, {u"edOw_b_swift"_s, u"ow_b_swift"_s}});
}

// For its life, the frames above stand for the directories' requisite frames. GUI thread.
class TOrder07TestFrames
{
public:
    TOrder07TestFrames()
    {
        DirectoryServices().CreateRubleRequisitesFrame = [](QWidget *parent) {
            return MakeTestRoubleFrame(parent);
        };
        DirectoryServices().CreateCurrencyRequisitesFrame = MakeTestCurrencyFrame;
    }
    ~TOrder07TestFrames()
    {
        DirectoryServices().CreateRubleRequisitesFrame = {};
        DirectoryServices().CreateCurrencyRequisitesFrame = {};
    }
    Q_DISABLE_COPY_MOVE(TOrder07TestFrames)
};

} // namespace tarn::test

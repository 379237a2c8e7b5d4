#pragma once

#include <ownerlists/widgets/checks/order62_format_check.h>
#include <ui/forms/frame_base.h>

#include <QPointer>

#include <memory>

class QLineEdit;
class QWidget;

namespace Ui {
class TfrmOLAnketa;
class TfrmOlAnketaFiz;
class TfrmOlAnketaUr;
} // namespace Ui

namespace tarn {

class TDataSet;
class TDBOrder62;
class TfrmPersonRegDocs;
class TfrmPhones;
class TfrmShareholderDtls;
class TIndexList;

// The residency rule of an owner-list shareholder: a tax resident (any tax status but "2") must
// be of "RU" (an individual's nationality, else the country of registration); a non-resident of
// "RU" must be of non-resident type "00". The error goes on countryEdit. True when it holds.
bool CheckShareholderResidency(const TDataSet &shareholder, QWidget *countryEdit);

// The read-only questionnaire of an individual shareholder.
class TfrmOlAnketaFiz final : public TFrameBaseTypeF
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmOlAnketaFiz)

public:
    explicit TfrmOlAnketaFiz(QWidget *parent = nullptr);
    ~TfrmOlAnketaFiz() override;

    QLineEdit *edNationality() const;
    // The IIN of a resident, a birthday in the future or more than a hundred years ago.
    bool CheckData() override;

private:
    std::unique_ptr<Ui::TfrmOlAnketaFiz> m_ui;
};

// The read-only questionnaire of a legal-entity shareholder.
class TfrmOlAnketaUr final : public TFrameBaseTypeF
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmOlAnketaUr)

public:
    explicit TfrmOlAnketaUr(QWidget *parent = nullptr);
    ~TfrmOlAnketaUr() override;

    QLineEdit *edCountry() const;
    // The non-resident type or IIN of a resident.
    bool CheckData() override;

private:
    std::unique_ptr<Ui::TfrmOlAnketaUr> m_ui;
};

// " Анкетные данные " of an owner-list shareholder, all read-only: the individual's or legal
// entity's questionnaire by individual_or_entity, the manager, addresses, e-mail, phones,
// documents, party codes and the additional information. Owned by its parent; GUI thread.
class TfrmOLAnketa final : public TFrameBaseTypeF
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmOLAnketa)

public:
    explicit TfrmOLAnketa(QWidget *parent = nullptr);
    ~TfrmOLAnketa() override;

    TfrmOlAnketaFiz *frmFiz() const;
    TfrmOlAnketaUr *frmUr() const;
    QWidget *pnlUndefined() const;
    QWidget *pnlManager() const;
    TfrmPersonRegDocs *frmRegDocs() const;

    // The model's shareholders, documents, party codes and phones (the open list's when null).
    void Bind(TDBOrder62 *model = nullptr);
    void Bind(TDataSet *shareholders, TDataSet *regDocs, TDataSet *details, TDataSet *phones,
              TIndexList *indexList);
    void ShowAddInfo(bool visible);
    void EnableData();
    void DisableData();
    // The shown person's checks, the lists', then the residency rule.
    bool CheckData() override;
    // The questionnaire's part of a client's frames for the notice's format rules
    // (TXMLOrder62FormatCheck::ApplyToFrames): itself and the two persons' frames.
    TOrder62CheckFrames CheckFrames();

private:
    void dataChanged();
    QString personKind() const;

    std::unique_ptr<Ui::TfrmOLAnketa> m_ui;
    QPointer<TDataSet> m_shareholders;
    QPointer<TDataSet> m_regDocs;
    QPointer<TDataSet> m_details;
    QPointer<TDataSet> m_phones;
    std::vector<QMetaObject::Connection> m_connections;
};

} // namespace tarn

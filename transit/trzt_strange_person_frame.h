#pragma once

#include <documents/codes/tranzit_groups.h>

#include <QString>
#include <QWidget>

#include <memory>

namespace Ui {
class TfrmTrztStrangePerson;
}

namespace tarn {

class TDataSet;
class TFieldBinder;

// A party of an agreement in the agreement's body row: a participant by its code, whose INN and
// name then come from the participants and cannot be typed, or a client by INN and full name
// (a client found by INN fills the full name). Owned by its page or frame; GUI thread.
class TfrmTrztStrangePerson final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmTrztStrangePerson)

public:
    explicit TfrmTrztStrangePerson(QWidget *parent = nullptr);
    ~TfrmTrztStrangePerson() override;

    // Binds the side's columns of dataSet (K_deponent_fullname, K_inn and codeField, K the
    // side's prefix) and labels the frame "number caption".
    void Setup(int tranzitDocId, TAgrSide side, TDataSet *dataSet, const QString &caption,
               const QString &number, const QString &codeField);
    // The participants offered (the two of the document; everybody for a represented person),
    // whether the frame is locked and whether the document is read-only.
    void SetParticipants(const QString &code1, const QString &code2, bool locked, bool readOnly);
    void SetEditable(bool editable);
    void SetDetailsEditable(bool editable);
    // The code changed: a participant's INN and name, or free details. Both act only once
    // SetParticipants gave the lookups: a code shown while the row is loaded is no change.
    void PersonCodeChanged();
    // The INN changed: a client's full name.
    void InnChanged();

    QString PersonCode() const;
    QString Inn() const;

Q_SIGNALS:
    // After the frame handled a change of its code or INN.
    void personCodeChanged();
    void innChanged();

private:
    void writeIfDifferent(const QString &field, const QString &value);

    std::unique_ptr<Ui::TfrmTrztStrangePerson> ui;
    TFieldBinder *m_binder = nullptr; // child
    TAgrSide m_side = TAgrSide::asSeller;
    QString m_key;
    bool m_locked = false;
    bool m_readOnly = false;
    bool m_ready = false;
};

} // namespace tarn

#pragma once

#include <QString>
#include <QWidget>

#include <memory>
#include <vector>

namespace Ui {
class TTrzt_FileInfo_Frm;
}

namespace tarn {

// One answer to a sent transit version: the depository's ("Реквизиты в ЖВТ": its letter
// number and reception time) or the recipient's ("Реквизиты у получателя": letter number and
// delivery time), with the reasons of a refusal ("ERR" yellow on red under "Причина отказа")
// and the warnings ("WRN" plain under "Предупреждение") stepped through with two buttons and a
// counter, errors first. Read only; the reasons panel shows only when there
// are reasons. GUI thread.
class TTrzt_FileInfo_Frm final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TTrzt_FileInfo_Frm)

public:
    struct TReason
    {
        QString Severity;
        QString Description;
    };

    explicit TTrzt_FileInfo_Frm(QWidget *parent = nullptr);
    ~TTrzt_FileInfo_Frm() override;

    // Reads the answer of the version (bound values); an unknown version shows nothing.
    void Setup(int tranzitDocId, bool atRecipient);
    // Moves to the reason by step (-1 or +1) within the list.
    void Move(int step);

    const std::vector<TReason> &Reasons() const { return m_reasons; }
    int Current() const { return m_current; }

private:
    void showReason();

    std::unique_ptr<Ui::TTrzt_FileInfo_Frm> ui;
    std::vector<TReason> m_reasons;
    int m_current = -1;
};

} // namespace tarn

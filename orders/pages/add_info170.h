#pragma once

#include <QString>
#include <QWidget>

#include <memory>

namespace Ui {
class TfrmAddInfo170;
}

namespace tarn {

class TDataSet;

// The parts of the additional information of orders 16/2 and 16/3 from version 3 on: the
// questionnaire code, the bank's BIC and the guaranteed-delivery flag.
struct TAddInfo170Parts
{
    QString Code;
    QString Bic;
    bool Gtdl = false;

    bool operator==(const TAddInfo170Parts &) const = default;
};

// The stored text: the code, "/BIC/" and the BIC as typed when it holds more than blanks,
// "/GTDL/" when the flag is set ("12345/BIC/XXXXRU00/GTDL/").
QString ComposeAddInfo(const TAddInfo170Parts &parts);
// Reads it back: the code runs to the first tag; the BIC runs from "/BIC/" to the end, less a
// "/GTDL/" expected last; a text without tags is all code.
TAddInfo170Parts SplitAddInfo(const QString &text);

// The frame that edits ADD_INFO of a deal page through its three parts ("Код анкеты",
// "БИК/BIC", the flag hidden in the layout). The code is looked up among clients and
// investors. Owned by its page; GUI thread.
class TfrmAddInfo170 : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmAddInfo170)

public:
    explicit TfrmAddInfo170(QWidget *parent = nullptr);
    ~TfrmAddInfo170() override;

    // Shows ADD_INFO of the table's current row; read-only edits and a disabled flag when
    // readOnly. Clears the changed mark.
    void LoadAddInfo(const TDataSet &table, bool readOnly);
    // Writes the composed text into ADD_INFO of the current row (in edit state).
    void StoreAddInfo(TDataSet &table) const;
    // The code or the flag changed, or the BIC was edited, since LoadAddInfo.
    bool IsChanged() const;
    TAddInfo170Parts Parts() const;

    void CEAnketaCodeChange() { m_changed = true; }
    void cbGTDLClick() { m_changed = true; }

private:
    std::unique_ptr<Ui::TfrmAddInfo170> ui;
    bool m_changed = false;
};

} // namespace tarn

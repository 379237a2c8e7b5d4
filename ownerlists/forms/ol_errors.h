#pragma once

#include <QFrame>
#include <QString>

#include <memory>

namespace Ui {
class TfrmOlErrors;
}

namespace tarn {

class TFiltereddxDBGrid;
class TQVTQuery;

// The findings of the depository's newest check of a corporate action's lists for one
// shareholder (its code in the list), errors and warnings alike, accepted rows ("R") left out.
// The statement binds the corporate action and the code.
QString OlErrorsSql();

// The check errors of a shareholder: "Описание", "Имя поля", "Наименование поля", read by its
// own query. The owner sets the corporate action first. Owned by its parent; GUI thread.
class TfrmOlErrors final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmOlErrors)

public:
    explicit TfrmOlErrors(QWidget *parent = nullptr);
    ~TfrmOlErrors() override;

    int CorpActionID = -1;

    TFiltereddxDBGrid *grid() const;
    TQVTQuery &qErrors() const { return *m_query; }
    // Reopens the grid's query for the shareholder of the corporate action.
    void ShowErrors(const QString &shareholderCode);
    // The same findings as lines "- text (field description [field name])" joined by carriage
    // returns; '' when there are none.
    static QString GetErrorsText(int corpActionId, const QString &shareholderCode);

private:
    std::unique_ptr<Ui::TfrmOlErrors> m_ui;
    TQVTQuery *m_query; // child
};

} // namespace tarn

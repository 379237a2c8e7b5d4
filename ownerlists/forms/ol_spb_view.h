#pragma once

#include <QFrame>

#include <memory>

namespace Ui {
class TfrmOlSpbSecuritiesView;
}

namespace tarn {

class TFiltereddxDBGrid;
class TQVTQuery;

// The statement of a shareholder's balances in additional places of safekeeping, the same on
// both databases: the place's name is the row's own, else the registrar's short name.
QString SpbSecuritiesSql();

// "Остатки по дополнительным местам хранения": a shareholder's storage-place rows as stored,
// read by its own query. Owned by its parent; GUI thread.
class TfrmOlSpbSecuritiesView final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmOlSpbSecuritiesView)

public:
    explicit TfrmOlSpbSecuritiesView(QWidget *parent = nullptr);
    ~TfrmOlSpbSecuritiesView() override;

    TFiltereddxDBGrid *grid() const;
    TQVTQuery &qListSec() const { return *m_query; }
    // Reopens the query for the shareholder (bound).
    void ShowShareholder(int shareholderId);

private:
    std::unique_ptr<Ui::TfrmOlSpbSecuritiesView> m_ui;
    TQVTQuery *m_query; // child
};

} // namespace tarn

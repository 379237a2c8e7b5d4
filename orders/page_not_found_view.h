#pragma once

#include "base_order_view.h"

#include <memory>

namespace Ui {
class TfrmPageNotFoundView;
}

namespace tarn {

// The page that stands in for a page UID no class registered (a database newer than the
// program): it names the UID, opens no table, is never modified and saves and checks nothing,
// so the document still opens and saves. GUI thread.
class TfrmPageNotFoundView final : public TfrmBaseOrderView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmPageNotFoundView)

public:
    explicit TfrmPageNotFoundView(QWidget *parent = nullptr);
    ~TfrmPageNotFoundView() override;

    const QString &MissingUID() const { return m_missingUid; }
    void SetMissingUID(const QString &uid) { m_missingUid = uid; }

    void Open(int docId) override;
    void Save() override;
    quint8 SyntaxCheck(int docId) override;
    bool IsModified() const override;

private:
    std::unique_ptr<Ui::TfrmPageNotFoundView> ui;
    QString m_missingUid;
};

} // namespace tarn

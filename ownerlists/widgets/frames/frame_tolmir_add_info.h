#pragma once

#include <ui/forms/frame_base.h>

#include <QMetaObject>

#include <memory>
#include <vector>

namespace Ui {
class TFrameTolMirAddInfoF;
}

namespace tarn {

// The extra owner data one issuer (Толмир) requires in owner lists of its shares: tax-payer
// category, form of income payment, account status and, for individuals, the registered
// person's status, each a code of the association's dictionary with its name. Embedded in the
// owner questionnaires of the directory (person_type, tax_category) and of the owner list
// (individual_or_entity, tax_status_code). Owned by its parent; GUI thread.
class TFrameTolMirAddInfoF final : public TFrameBaseTypeF
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFrameTolMirAddInfoF)

public:
    explicit TFrameTolMirAddInfoF(QWidget *parent = nullptr);
    ~TFrameTolMirAddInfoF() override;

    void SetDataSet(TDataSet *dataSet) override;
    void SetupChecks(TDataSet *dataSet) override;
    // The base checks, then the tax-payer category against the tax status.
    bool CheckData() override;
    // The owner-list editor switches the frame off while it rebuilds its data.
    void EnableData();
    void DisableData();

    QWidget *OwnStatusRow() const;

private:
    void dataChanged();

    std::unique_ptr<Ui::TFrameTolMirAddInfoF> m_ui;
    std::vector<QMetaObject::Connection> m_dataConnections;
    TDataSet *m_dataSet = nullptr;
};

} // namespace tarn

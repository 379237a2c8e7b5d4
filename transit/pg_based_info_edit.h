#pragma once

#include <ui/forms/directory_item_base.h>

#include <memory>

class QLineEdit;

namespace Ui {
class TfrmBasedInfoEdit;
}

namespace tarn {

class TDBCodeEdit;
class TqvtDBDateEdit;

// The editor of one basis of a registrar instruction (a row of pg_based_info): the kind of
// contract from the association's dictionary "BASE", its own name for the kind "OTHR", the
// contract's number and date, all three required. Made by the basis list; GUI thread.
class TfrmBasedInfoEdit final : public TfrmDirectoryItemBase
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmBasedInfoEdit)

public:
    explicit TfrmBasedInfoEdit(QWidget *parent = nullptr);
    ~TfrmBasedInfoEdit() override;

    TDBCodeEdit *ceBaseType() const;
    QLineEdit *lbBasedTypeStr() const;
    QLineEdit *edBasedTypeStr() const;
    QLineEdit *edDocNum() const;
    TqvtDBDateEdit *edDocDate() const;

    void SetDataSet(TDataSet *dataSet) override;
    void SetupChecks(TDataSet *dataSet) override;
    // The dictionary family whose view the lookup reads (empty: the ordinary one).
    void SetDictName(const QString &name);
    const QString &DictName() const { return m_dictName; }
    void SetupLookup();

protected:
    // The three required boxes, each reported; the inherited checks do not run.
    bool CheckData() override;

private:
    void ceBaseTypeCodeChange();

    std::unique_ptr<Ui::TfrmBasedInfoEdit> ui;
    QString m_dictName;
};

} // namespace tarn

#pragma once

#include "rzq_body_frame.h"

#include <ui/forms/base_dialog.h>
#include <ui/forms/frame_base.h>

#include <QMap>

#include <memory>

namespace Ui {
class TBaseInfoFrame;
class TBaseInfoEditFrm;
}

namespace tarn {

class TDataSet;
class TFieldBinder;
class TQVTQuery;

// The bases of an inventory instruction's entry ("based_info"): the depo_based_info rows linked
// to the instruction through depo_order_inv_based_info, listed by date and edited in
// TBaseInfoEditFrm. The list stays in the frame until the page saves; it is then stored anew.
// A block the form forbids is read-only and saved empty. Owned by its page; GUI thread.
class TBaseInfoFrame final : public TFrameBaseTypeF, public IRZQBodyFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TBaseInfoFrame)

public:
    explicit TBaseInfoFrame(QWidget *parent = nullptr);
    ~TBaseInfoFrame() override;

    void Setup(const QString &dc, int tranzitDocId, bool readOnly);
    // Inside the page's transaction: removes the instruction's stored bases and their links,
    // then stores the list (none when forbidden) with new keys linked to orderKey.
    void SaveBases(int orderKey);
    bool IsModified() const override;
    void SetUpOnPage(const TRZQFramePlace &place, const QVariant &key) override;
    // The bases are stored after the header row, under its key (SaveBases).
    bool HasOwnRow() const override { return false; }
    QVariant SaveRow() override { return {}; }
    // The kinds of bases are the same for every centre.
    void SetDC(const QString &) override {}
    bool IsBlockEmpty() const override;
    void SetBlockState(quint8 state) override;
    bool CheckData() override;
    void UpdateData() override {}

    bool ListChanged() const { return m_listChanged; }
    bool Forbidden() const { return m_forbidden; }

    void _addClick();
    void _updClick();
    void _delClick();

    TQVTQuery &Table() const { return *tbl; }
    // Shows the list again (after the dataset was changed from outside).
    void RefreshList();

private:
    void loadKinds();
    void updateButtons();
    void edit(int mode);

    std::unique_ptr<Ui::TBaseInfoFrame> ui;
    std::unique_ptr<TQVTQuery> tbl;
    QMap<QString, QString> m_kinds; // code -> display value
    int m_tranzitDocId = 0;
    bool m_readOnly = false;
    bool m_listChanged = false;
    bool m_forbidden = false;
};

// A basis: its kind, the name of a basis of kind "OTHR", its number and date, on the current
// row of the basis list. Owned by its caller; GUI thread.
class TBaseInfoEditFrm final : public TfrmBaseDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TBaseInfoEditFrm)

public:
    explicit TBaseInfoEditFrm(TDataSet &bases, QWidget *parent = nullptr);
    ~TBaseInfoEditFrm() override;

    // The kind, number and date are filled; the missing ones go to the syntax checker's run.
    bool CheckData() override;
    void _contract_codeChange();

private:
    std::unique_ptr<Ui::TBaseInfoEditFrm> ui;
    TDataSet &m_bases;
    TFieldBinder *m_binder; // child of this
};

// Adds (mode 0), edits (1) or, after asking, deletes (2) a basis of the list; true when the
// list changed. Cancel restores the row or drops the new one.
bool EditBasis(TDataSet &bases, int mode, QWidget *parent = nullptr);
// True when every basis of the list passes the dialog's checks (the dialog is not shown).
bool CheckBases(TDataSet &bases);

} // namespace tarn

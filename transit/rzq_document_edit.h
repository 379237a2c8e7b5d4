#pragma once

#include <ui/forms/base_dialog.h>

#include <memory>

namespace Ui {
class TDocumentEditfrm;
}

namespace tarn {

class TDataSet;
class TFieldBinder;

// The registration document of a legal entity or the identity document of an individual, edited
// on the current row of the party frame's document dataset of that kind; only the panel of the
// kind shows. The name of the document is typed only for the types that have no fixed name
// ("OTHR" of a legal entity, "00" and "91" of an individual). Owned by its caller; GUI thread.
class TDocumentEditfrm final : public TfrmBaseDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TDocumentEditfrm)

public:
    TDocumentEditfrm(TDataSet &legl, TDataSet &indv, bool isLegal, QWidget *parent = nullptr);
    ~TDocumentEditfrm() override;

    // The type, number, date and issuer of the kind shown are filled; the missing ones go to
    // the syntax checker's run.
    bool CheckData() override;

    void _legl_doc_typeCodeChange();
    void _indv_doc_typeCodeChange();

private:
    std::unique_ptr<Ui::TDocumentEditfrm> ui;
    TDataSet &m_legl;
    TDataSet &m_indv;
    bool m_isLegal;
    TFieldBinder *m_leglBinder; // child of this
    TFieldBinder *m_indvBinder; // child of this
};

// Adds (mode 0), edits (1) or, after asking, deletes (2) the document of the kind on its
// dataset; the rows stay in the datasets until the party frame saves. True when a row was
// added, changed or deleted; Cancel restores the row or drops the new one.
bool EditPartyDocument(TDataSet &legl, TDataSet &indv, bool isLegal, int mode,
                       QWidget *parent = nullptr);
// True when neither dataset holds a document, else the dialog's checks of the kind's document
// (the dialog is not shown).
bool CheckPartyDocument(TDataSet &legl, TDataSet &indv, bool isLegal);

// The name box of a document or basis is typed only for the types without a fixed name; when it
// is disabled while the row is edited, the name is cleared.
void EnableTypedNarrative(QWidget *narrative, TDataSet &dataSet, bool typed);

} // namespace tarn

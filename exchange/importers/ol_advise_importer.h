#pragma once

#include <exchange/importers/report_importers.h>

#include <documents/codes/doc_codes.h>

#include <QString>

namespace tarn {

// The depository's notice about a corporate action: a report archive that also holds
// "loadreg.rpt" or "loadrg_e.rpt" and the notice's tables. It is filed as a report and retyped
// "OLADVICE"; the corporate action of its reference is created (a "CORPACT" document numbered
// with the reference's first 18 characters, "OLNEW") or, by a newer notice that is no
// addition, refreshed with its registered list dropped; the notice's tables go into the
// ol_advice tables and its rests are merged into the corporate action's. A notice with only
// "loadrg_e.rpt" (a limited one) brings no rests and no requisites. The finish moment is kept
// in the workstation's local time as well. Every DBF text is bound.
class TOLAdviseImporter final : public TReportImporter
{
public:
    bool CanImport(const TFileList &files) override;
    void Import(TFileList &files) override;
    QString GetCaption() override;

    // Steps of Import, on the notice's extracted tables.
    // The corporate action of the notice's reference (-1 when none) and the notice's standing.
    void FindCorpAction(const TDataSet &notice);
    void CreateCorpAction(const TDataSet &notice);
    void UpdateCorpActionFromAdvice(const TDataSet &notice);
    void UpdateCorpActionEventDate();
    // The notice's rests into the corporate action's: the newest notice replaces the types
    // 2, 3 and 5, replaces changed type-1 rests (marked rest_change "Y") and zeroes the ones
    // it no longer lists; an older notice only adds type-4 rests of profit type "1".
    void MergeCorpActionRests(bool newest);
    void SetCorpActionStatusByProvision();

    int AdviceCorpActionId() const { return m_corpActionId; }
    int CorpActionDocId() const { return m_corpActionDocId; }
    TOLProvision Provision() const { return m_provision; }
    bool LimitedNotice() const { return m_limited; }

private:
    int m_corpActionId = -1;
    int m_corpActionDocId = 0;
    TOLProvision m_provision = TOLProvision::olpN;
    bool m_limited = false;
};

} // namespace tarn

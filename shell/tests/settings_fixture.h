#pragma once

// What the tests of the settings dialog share: the administration windows' fixture (a database
// of either kind, users and rights of the test's own, scripted boxes, modal windows driven by
// name) with the dialog opened on it and its pictures.

#include "admin_fixture.h"

#include <shell/settings/global_props_form.h>
#include <tests/support/widget_shot.h>

#include <memory>

namespace tarn::test {

// The settings dialog's part for a page made alone: no own code, nothing saved, the import
// state kept for the page that asks.
class TPageOnlyHost final : public ISettingsHost
{
public:
    QString OwnCode() const override { return {}; }
    bool SaveAll(bool) override { return false; }
    void CloseSaved() override {}
    QString ImportState() const override { return m_importState; }
    void ShowImportState(const QString &state) override { m_importState = state; }

private:
    QString m_importState;
};

class SettingsTest : public AdminTest
{
protected:
    // The settings name the fixture's database, as the program's do, so that the dialog's OK
    // finds it.
    void SetUp() override;

    // The dialog, made and loaded on the fixture's database, with the pages of the set usable.
    std::unique_ptr<TGlobalPropsForm> OpenForm(const QList<int> &pages = {0, 1, 2, 3, 4, 5},
                                               int activePage = 0);
    // The form shown and laid out on the page, then grabbed to name.png.
    QImage Shot(TGlobalPropsForm &form, TGlobalPropsForm::TPage page, const QString &name);
    // A system parameter of group "SYS" as stored; "<no row>" when there is none.
    QString SysValue(const QString &name) const;

    TShotFolder m_shots;
};

} // namespace tarn::test

/*
 * Prepares settings that name the test database, then opens the settings dialog, pictures its
 * pages and reads stored system parameters back.
 */
#include "settings_fixture.h"

#include <QCoreApplication>
#include <QTabWidget>

namespace tarn::test {

using namespace Qt::Literals::StringLiterals;

void SettingsTest::SetUp()
{
    AdminTest::SetUp();
    // Stops before m_db is dereferenced when the base set-up is not ready.
    if (!m_ready)
        return;
    NameTestDatabaseInSettings(*m_db, m_dir.path());
}

std::unique_ptr<TGlobalPropsForm> SettingsTest::OpenForm(const QList<int> &pages, int activePage)
{
    auto form = std::make_unique<TGlobalPropsForm>();
    form->SetUsablePages(pages, activePage);
    return form;
}

QImage SettingsTest::Shot(TGlobalPropsForm &form, TGlobalPropsForm::TPage page,
                          const QString &name)
{
    form.Tabs().setCurrentWidget(&form.Page(page));
    form.show();
    // Pending show and layout events must run before the grab.
    QCoreApplication::processEvents();
    const QImage shot = m_shots.Save(form, name);
    // EXPECT, since gtest's ASSERT cannot leave a function returning a value.
    EXPECT_TRUE(TShotFolder::HasContent(shot)) << name.toStdString();
    return shot;
}

QString SettingsTest::SysValue(const QString &name) const
{
    return Value(u"select varvalue from control where systemid = 'SYS' and varname = :n"_s,
                 {{u"n"_s, name}})
        .toString();
}

} // namespace tarn::test

#include "bound_form.h"

#include <QImage>

#include <iostream>

using namespace Qt::Literals::StringLiterals;

namespace tarn::test {

BoundForm::BoundForm()
{
    const QString created = CreateScratchTable(
        m_db.db(), u"probe"_s,
        u"id integer primary key, name varchar(40), code varchar(10), born date, flag integer"_s);
    EXPECT_EQ(created, QString());
    EXPECT_EQ(ExecSql(m_db.db(), u"insert into probe values (1, 'Иванов', 'А-17', "
                                 "'1980-05-17', 1), (2, null, null, null, null)"_s),
              QString());
    m_set = std::make_unique<TSqlDataSet>();
    m_set->SetConnectionName(m_db.connectionName());
    m_set->SetSQL(u"select * from probe order by id"_s);
    m_set->Open();
    m_binder = std::make_unique<TFieldBinder>(m_set.get());
}

BoundForm::~BoundForm() = default;

ShotFolder::ShotFolder()
{
    m_dir.setAutoRemove(qEnvironmentVariableIsEmpty("TARN_KEEP_SHOTS"));
}

static bool shotHasContent(const QImage &image)
{
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != first)
                return true;
        }
    }
    return false;
}

QString ShotFolder::Save(QWidget &widget, const QString &name) const
{
    const QString path = m_dir.filePath(name + u".png"_s);
    const QImage shot = widget.grab().toImage();
    EXPECT_FALSE(shot.isNull()) << name.toStdString();
    if (shot.isNull())
        return path;
    EXPECT_TRUE(shot.save(path)) << path.toStdString();
    EXPECT_TRUE(shotHasContent(shot)) << path.toStdString() << " is blank";
    std::cout << "picture: " << path.toStdString() << std::endl;
    return path;
}

} // namespace tarn::test

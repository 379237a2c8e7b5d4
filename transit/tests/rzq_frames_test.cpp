#include <transit/rzq_doc_link_frame.h>

#include <foundation/data/field.h>
#include <foundation/data/qvt_query.h>
#include <tests/support/widget_shot.h>
#include <transit/tests/rzq_test_database.h>

#include <QLineEdit>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

class RZQFrames : public test::OnBothDatabasesForRZQ
{
protected:
    // Types text into the frame's edit named name as a user does (the binder writes it when
    // the frame saves).
    static void Type(QWidget &frame, const QString &name, const QString &text)
    {
        auto *edit = frame.findChild<QLineEdit *>(name);
        ASSERT_NE(edit, nullptr) << name.toStdString();
        edit->setText(text);
        Q_EMIT edit->textEdited(text);
    }
    QVariant Cell(const QString &table, const QString &column, const QVariant &pk) const
    {
        return value(u"select "_s + column + u" from "_s + table + u" where pk = :pk"_s,
                     {{u"pk"_s, pk}});
    }

    test::TShotFolder m_shots;
};

TEST_P(RZQFrames, ALinkIsStoredChangedAndDeletedWhenEmptied)
{
    exec(u"insert into depo_doc_link (in_doc_num) values ('another document')"_s);
    struct Step
    {
        const char *what;
        QString number;   // typed; null: left as it is
        bool stored;      // a key comes back
    };
    const Step steps[] = {
        {"a new link left empty is not stored", QString(), false},
        {"typed in, it is inserted", u"И-17/2'"_s, true},
        {"changed, the same row is updated", u"И-18"_s, true},
        {"emptied, it is deleted", u""_s, false},
    };
    QVariant key;
    for (const Step &step : steps) {
        TRZQDocLinkFrame frame;
        frame.Setup(u"RZQ"_s, 7, false, key);
        if (!step.number.isNull())
            Type(frame, u"_in_doc_num"_s, step.number);
        EXPECT_EQ(frame.IsModified(), !step.number.isNull()) << step.what;
        const QVariant saved = frame.SaveLink();
        EXPECT_EQ(saved.isValid() && !saved.isNull(), step.stored) << step.what;
        if (step.stored && key.isValid() && !key.isNull()) {
            EXPECT_EQ(saved.toInt(), key.toInt()) << step.what;
        }
        if (step.stored) {
            EXPECT_EQ(Cell(u"depo_doc_link"_s, u"in_doc_num"_s, saved), step.number) << step.what;
        }
        key = saved;
    }
    EXPECT_EQ(Count(u"depo_doc_link"_s), 1) << "only the other document's link is left";

    TRZQDocLinkFrame readOnly;
    readOnly.Setup(u"RZQ"_s, 7, true, -1);
    EXPECT_TRUE(readOnly.Table().IsEmpty()) << "the absent mark opens no row";
    EXPECT_EQ(readOnly.SaveLink(), QVariant());
    EXPECT_EQ(Count(u"depo_doc_link"_s), 1);
}

TEST_P(RZQFrames, TheLinkFrameIsPictured)
{
    exec(u"insert into depo_doc_link (in_doc_num, in_reg_date) values ('17-ДЕП', "
         "'2024-03-05 00:00:00')"_s);
    TRZQDocLinkFrame frame;
    frame.Setup(u"RZQ"_s, 7, false, value(u"select max(pk) from depo_doc_link"_s));
    frame.resize(520, frame.sizeHint().height());
    EXPECT_TRUE(test::TShotFolder::HasContent(m_shots.Save(frame, u"rzq_doc_link_frame"_s)));
    EXPECT_EQ(frame.findChild<QLineEdit *>(u"_in_doc_num"_s)->text(), u"17-ДЕП"_s);
}

INSTANTIATE_TEST_SUITE_P(BothKinds, RZQFrames,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

} // namespace tarn

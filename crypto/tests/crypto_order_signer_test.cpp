// The signed text of an order, the same bytes on both databases, and its signature.

#include "crypto_manager_fixture.h"

#include <crypto/order_signer.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/system_settings.h>
#include <tests/support/build_paths.h>

#include <QFile>

namespace tarn::test {

using namespace Qt::Literals::StringLiterals;

using OrderSigner = CryptoManagerTest;

// Order 5 of type 170: Cyrillic, kopecks, both date forms (a listed name and an alias "dt"
// keep the time), a null, trailing blanks, and a statement without rows.
static void AddSampleOrder()
{
    ExecSQL(u"insert into order_descriptors (order_desc_id, order_type_id, isactive) "
            "values (1, '170', 'Y')"_s);
    // Both placeholder forms occur, %d and %0:d, and each stands for the document's id. The third
    // statement finds no rows, because no sec_dir is 'X'; the last has a computed column without a
    // name, 1500.50 - 1400.5 = 100.
    const QStringList statements = {
        u"select o.deposit_c, o.description, o.execute_dt, o.createdate, o.reg_dt, "
        "o.createdate as dt from orders o where o.doc_id = %d"_s,
        u"select s.sec_code, s.quantity from order_sec s where s.doc_id = %d order by s.sec_dir"_s,
        u"select s.sec_code from order_sec s where s.doc_id = %0:d and s.sec_dir = 'X'"_s,
        u"select p.pay_sum, p.base_on, p.pay_sum - 1400.5 from order170 p where p.doc_id = %d"_s,
    };
    for (qsizetype i = 0; i < statements.size(); ++i) {
        ExecSQLFmt(u"insert into sqls (sql_id, sql_str) values (:id, :s)"_s,
                   {{u"id"_s, 10 + i}, {u"s"_s, statements[i]}});
        // Stored out of order: num decides.
        ExecSQLFmt(u"insert into sql_descriptors (order_desc_id, sql_id, sql_type, num) "
                   "values (1, :id, 'SGN', :num)"_s,
                   {{u"id"_s, 10 + i},
                    {u"num"_s, i == 2   ? 3
                               : i == 3 ? 4
                                        : i + 1}});
    }
    // Statement 10 again under another type and with the lowest num: a reader that ignored
    // sql_type would put its row into the text twice, and first.
    ExecSQL(u"insert into sql_descriptors (order_desc_id, sql_id, sql_type, num) "
            "values (1, 10, 'DBF', 0)"_s);
    // The three blanks after the description are part of the sample, as is the null reg_dt.
    ExecSQL(u"insert into orders (doc_id, order_desc_id, deposit_c, description, execute_dt, "
            "createdate, reg_dt) values (5, 1, 'DEP000000001', 'Поручение на перевод   ', "
            "'2024-03-15 14:30:05', '2024-03-01 09:00:00', null)"_s);
    // Inserted with sec_dir 2 before 1, so RU0001 comes first only through the statement's order
    // by.
    ExecSQL(u"insert into order_sec (doc_id, sec_dir, sec_code, quantity) values "
            "(5, 2, 'RU0002', 250000), (5, 1, 'RU0001', 10)"_s);
    ExecSQL(u"insert into order170 (doc_id, pay_sum, base_on) values "
            "(5, '1500.50', 'Договор №7 от 01.02.2024')"_s);
}

static QByteArray ExpectedSignText()
{
    QFile file(SourcePath(u"crypto/tests/data/sign_text/order_5.txt"));
    // A missing file yields a text that cannot match, so the comparison fails with a visible cause
    // instead of comparing with an empty array.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

TEST_P(OrderSigner, TheTextIsTheSameBytesOnBothDatabasesAndItsSignatureVerifies)
{
    AddSampleOrder();
    TOrderSigner signer(Manager());
    // Building the text takes the database alone; it works before Initialize(), while signing does
    // not, as the next check shows.
    const QByteArray text = signer.GetSignText(5);
    EXPECT_EQ(text, ExpectedSignText());

    EXPECT_THROW(signer.SignOrder(5), Exception) << "no session";
    m_env->Initialize();
    const QByteArray signature = signer.SignOrder(5);
    const QString sign = WriteFile(u"order.sig"_s, signature);
    const QString content = WriteFile(u"order.txt"_s, text);
    // The signature is detached and covers exactly the bytes GetSignText returned, so openssl
    // needs that text as its content.
    EXPECT_EQ(OpensslVerify(sign, content, File(u"out.bin"_s)), 0);
    const QByteArray log = ReadFile(File(u"sgn.log"_s));
    // The log is the text followed by the signature up to its first zero byte. A DER signature is
    // binary, so the log does not hold it whole and is no source for reading it back.
    EXPECT_EQ(log, text + signature.left(signature.indexOf('\0')));
    // Rewritten, not appended.
    signer.SignOrder(5);
    // An appended log would be twice as long, so comparing sizes is enough.
    EXPECT_EQ(ReadFile(File(u"sgn.log"_s)).size(), log.size());
}

// A session whose key is not among the participant's allowed keys signs nothing: the user is
// told which keys are allowed and the signing stops without a signature or a signing log.
TEST_P(OrderSigner, AKeyNotAllowedForTheParticipantSignsNothing)
{
    AddSampleOrder();
    m_env->Initialize();
    const QString own = u"DEP000000001"_s;
    SetControlVar(u"SYS"_s, u"OWN_CODE"_s, own);
    // The allowed name contains the loaded one, "Own Participant", without being equal to it, so
    // the signing must be refused.
    ExecSQLFmt(u"insert into sig_keys (key_id, person_code) values (:k, :p)"_s,
               {{u"k"_s, u"Own Participant 2"_s}, {u"p"_s, own}});
    TOrderSigner signer(Manager());

    // EAbort tells the caller to stop without a message of its own: the box checked below has
    // already informed the user.
    EXPECT_THROW(signer.SignOrder(5), EAbort);
    EXPECT_TRUE(Shown(u"В данный момент загружен неверный ключ ЭЦП (Own Participant)\rдопустимыми "
                      "ключами являются\rOwn Participant 2\r\rПопробуйте выгрузить и снова "
                      "загрузить ключи ЭЦП.\rВыполнение криптофункций текущим ключом "
                      "невозможно."_s))
        << m_messages->Shown().join(u" | "_s).toStdString();
    // The key is checked before anything is signed, so not even a log is begun.
    EXPECT_FALSE(QFile::exists(File(u"sgn.log"_s))) << "nothing was signed";

    // The same session signs once its key is allowed.
    ExecSQLFmt(u"update sig_keys set key_id = :k where person_code = :p"_s,
               {{u"k"_s, u"Own Participant"_s}, {u"p"_s, own}});
    // No new Initialize() is needed: the allowed keys are read again at each signing, so a change
    // in sig_keys takes effect at once.
    EXPECT_FALSE(signer.SignOrder(5).isEmpty());
    EXPECT_TRUE(QFile::exists(File(u"sgn.log"_s)));
}

TEST_P(OrderSigner, AnOrderTypeWithoutStatementsCannotBeSigned)
{
    // Order description 2 has no rows in sql_descriptors, so there is nothing to build a text
    // from. The signer must raise an error, since an empty text could otherwise be signed as if it
    // were the order.
    ExecSQL(u"insert into orders (doc_id, order_desc_id) values (6, 2)"_s);
    try {
        TOrderSigner(Manager()).GetSignText(6);
        FAIL() << "a text without statements";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), u"Нет возможности сформировать это поручение формате \"DBF\""_s);
    }
}

// %d and %0:d both become 42 and %% becomes a single %, so like 'x%%' reaches the database as like
// 'x%'. A %s finds no string to take and raises an error instead of leaving a damaged statement.
TEST(SignStatement, OnlyTheDocumentIdIsPutIntoTheStatement)
{
    EXPECT_EQ(FormatSignStatement(u"where a = %d and b = %0:d and c like 'x%%'"_s, 42),
              u"where a = 42 and b = 42 and c like 'x%'"_s);
    EXPECT_THROW(FormatSignStatement(u"where a = '%s'"_s, 42), EConvertError);
}

// Run on both databases against the same expected file, which is what proves that the signed bytes
// do not depend on how a database returns dates, numbers or nulls.
INSTANTIATE_TEST_SUITE_P(Both, OrderSigner,
                         ::testing::Values(TestDbKind::SQLite, TestDbKind::PostgreSQL),
                         TestDbKindName);

} // namespace tarn::test

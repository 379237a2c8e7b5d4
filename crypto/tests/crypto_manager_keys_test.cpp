// The depository's certificates and key list kept in step with the database, and the check of
// the loaded key against the participant's allowed keys, on both databases.

#include "crypto_manager_fixture.h"

#include <crypto/vcert_errors.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/system_settings.h>

namespace tarn::test {

using namespace Qt::Literals::StringLiterals;

// The helpers read and write sig_keys and the store past the manager, so a test sees what the
// manager really left there rather than what it reports.
class CryptoManagerKeys : public CryptoManagerTest
{
protected:
    // A local store with the trusted root alone: the depository's certificate comes from the
    // database.
    QString LocalStoreName() const override { return {}; }

    QStringList SigKeys(const QString &personCode) const
    {
        QStringList keys;
        TQuerySlot slot;
        TQVTQuery &query = slot.Open(u"select key_id from sig_keys where person_code = :p "
                                     "order by key_id"_s,
                                     {{u"p"_s, personCode}});
        PreScan(&query);
        while (Scan(query))
            keys << query.GetStr(u"key_id"_s);
        return keys;
    }
    void SetSigKeys(const QString &personCode, const QStringList &keys) const
    {
        // Deleting first makes the call replace the person's list; with empty keys the person is
        // left without rows.
        ExecSQLFmt(u"delete from sig_keys where person_code = :p"_s, {{u"p"_s, personCode}});
        for (const QString &key : keys) {
            ExecSQLFmt(u"insert into sig_keys (key_id, person_code) values (:k, :p)"_s,
                       {{u"k"_s, key}, {u"p"_s, personCode}});
        }
    }
    // The store's lines as the certificate tool lists them: "root" for a trust anchor.
    QList<QByteArray> StoreListing() const
    {
        // EXPECT rather than ASSERT, because an ASSERT returns without a value and does not
        // compile in a function that returns one.
        QByteArray listing;
        EXPECT_EQ(TestPki::CertMgr({u"list"_s, u"--store"_s, m_env->LocalStore()}, {}, &listing),
                  0);
        // Trimming drops the final line break, which would otherwise add an empty last line to the
        // count.
        return listing.trimmed().split('\n');
    }
    // Inserting this key into sig_keys fails, as a server refusing a row midway does.
    void RefuseSigKey(const QString &key)
    {
        // The trigger looks at each new row, so other keys still go in and the failure comes in
        // the middle of a rewrite. The key is pasted into the SQL text and must not contain a
        // quote.
        if (m_db->isPostgres()) {
            exec(u"create function refuse_sig_key() returns trigger language plpgsql as $$ "
                 "begin if new.key_id = '"_s +
                 key + u"' then raise exception 'refused'; end if; return new; end $$"_s);
            exec(u"create trigger refuse_sig_key before insert on sig_keys for each row "
                 "execute function refuse_sig_key()"_s);
        } else {
            // In SQLite raise(abort) undoes the failing statement alone and keeps an open
            // transaction open, so rows deleted or inserted earlier return only if the caller
            // rolls back.
            exec(u"create trigger refuse_sig_key before insert on sig_keys when new.key_id = '"_s +
                 key + u"' begin select raise(abort, 'refused'); end"_s);
        }
    }
};

TEST_P(CryptoManagerKeys, DepositoryCertificatesEnterTheStoreUntrustedAndSigKeysFollow)
{
    const QString depository = u"QVT000000000"_s;
    // Both kinds of quotes are in the name, so a statement with the name pasted into its text
    // would break here.
    const QString subj = u"ЗАО \"Депозитарий\" 'ЖВТ'"_s;
    ExecSQL(u"delete from certificates"_s);
    m_env->AddCertificateRow(u"0123456789AB"_s, depository, subj, u"depo.pem"_s, DaysFromNow(-2),
                             DaysFromNow(-30), DaysFromNow(300));
    // Not in force yet: neither added nor listed.
    m_env->AddCertificateRow(u"NEXT00000001"_s, depository, u"Next"_s, u"participant.pem"_s,
                             DaysFromNow(20), DaysFromNow(20), DaysFromNow(300));
    // No certificate row carries this name, so it must be gone afterwards: the list is replaced,
    // not extended.
    SetSigKeys(depository, {u"Old key"_s});
    m_env->Initialize();

    // The key is the subject text of the row, not its identifier 0123456789AB. The row not yet in
    // force adds nothing.
    EXPECT_EQ(SigKeys(depository), QStringList{subj});
    const QList<QByteArray> store = StoreListing();
    // Two lines: the root that was there before and the one certificate in force. The listing is
    // part of the failure message.
    EXPECT_EQ(store.size(), 2) << store.join('|').toStdString();
    EXPECT_TRUE(store.value(0).startsWith("root\tTest Depository Root\t"));
    // The prefix "cert" is the point: a certificate taken from the database must not become a
    // trust anchor. The name here is the certificate's own, while sig_keys took the text of the
    // row.
    EXPECT_TRUE(store.value(1).startsWith("cert\tDepository\t"));
    EXPECT_EQ(m_env->Wrapper().FindAllCerts().size(), 2u);

    // A failure midway through the rewrite leaves the list as it was.
    ExecSQL(u"delete from certificates"_s);
    for (const QString &name : {u"A"_s, u"B"_s})
        m_env->AddCertificateRow(name, depository, name, u"depo.pem"_s, DaysFromNow(-1),
                                 DaysFromNow(-30), DaysFromNow(300));
    SetSigKeys(depository, {u"Old 1"_s, u"Old 2"_s});
    RefuseSigKey(u"B"_s);
    // The old rows are deleted and B is refused, so whichever of A and B is written first, "Old 1"
    // and "Old 2" can be there again only if the whole rewrite is undone.
    EXPECT_THROW(Manager().LoadDepositoryCertificates(), EDatabaseError);
    EXPECT_EQ(SigKeys(depository), (QStringList{u"Old 1"_s, u"Old 2"_s}));
}

TEST_P(CryptoManagerKeys, TheLoadedKeyMustBeOneOfTheAllowedNamesAsAWhole)
{
    m_env->Initialize();
    const QString own = u"DEP000000001"_s;
    // OWN_CODE tells the manager whose sig_keys rows the loaded key is checked against.
    SetControlVar(u"SYS"_s, u"OWN_CODE"_s, own);
    struct Case
    {
        QStringList keys;
        bool allowed;
    };
    // The loaded key belongs to "Own Participant". An empty list allows it. "Own Participant 2"
    // contains the name and "Participant" is contained in it, so a substring match in either
    // direction would wrongly pass. The last three show that case is ignored, that one row may
    // hold several names split by line breaks or semicolons, and that blanks around a name do not
    // count.
    const Case cases[] = {
        {{}, true},
        {{u"Own Participant 2"_s}, false},
        {{u"Participant"_s}, false},
        {{u"Other"_s, u"own participant"_s}, true},
        {{u"Other\r\nOwn Participant"_s}, true},
        {{u"First; Own Participant "_s}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.keys.join(u'|').toStdString());
        SetSigKeys(own, c.keys);
        EXPECT_EQ(Manager().CheckLoadedKey(), c.allowed);
        // AllowedKeys() is empty when the key is allowed, even if the table has rows; it holds
        // names only for a refused key.
        EXPECT_EQ(Manager().AllowedKeys(), c.allowed ? QString() : c.keys.join(u"\r\n"_s));
    }
    SetSigKeys(own, {u"Own Participant 2"_s});
    try {
        // With true the refusal comes as an exception that carries the whole text for the user.
        Manager().CheckKeys(true);
        FAIL() << "a key that is only part of an allowed name passed";
    } catch (const ECryptoManagerException &e) {
        // Lines are parted by a lone \r, and the comparison is exact, so a change to \n or \r\n
        // fails here.
        EXPECT_EQ(e.Message(), u"В данный момент загружен неверный ключ ЭЦП (Own Participant)\r"
                               "допустимыми ключами являются\rOwn Participant 2\r\rПопробуйте "
                               "выгрузить и снова загрузить ключи ЭЦП.\rВыполнение криптофункций "
                               "текущим ключом невозможно."_s);
    }
}

INSTANTIATE_TEST_SUITE_P(Both, CryptoManagerKeys,
                         ::testing::Values(TestDbKind::SQLite, TestDbKind::PostgreSQL),
                         TestDbKindName);

} // namespace tarn::test

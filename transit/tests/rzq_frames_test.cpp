/*
 * Drives the editing frames of an RZQ instruction as a page and a clerk would, on SQLite and on
 * PostgreSQL. A frame is filled by Setup, from a stored key or from null for a new row, changed
 * through its boxes or its dataset, and then saved. For the frames with a row of their own the
 * save answers a key, which the next Setup takes, or null once an emptied row is deleted. The
 * trade, place and security frames also write into one shared header row, which has to stay open
 * for editing while they live. Other tests walk the Tab order, check what may be typed and save
 * pictures of the frames.
 */
#include <transit/rzq_account_frame.h>
#include <transit/rzq_base_frame.h>
#include <transit/rzq_db.h>
#include <transit/rzq_doc_link_frame.h>
#include <transit/rzq_document_edit.h>
#include <transit/rzq_party_frame.h>
#include <transit/rzq_place_frame.h>
#include <transit/rzq_security_frame.h>
#include <transit/rzq_trade_frame.h>

#include <foundation/data/field.h>
#include <foundation/data/qvt_query.h>
#include <foundation/dm/data_module.h>
#include <foundation/services/message_service.h>
#include <tests/support/scripted_messages.h>
#include <tests/support/widget_shot.h>
#include <transit/tests/rzq_test_database.h>
#include <ui/checks/order_syntax_checker.h>
#include <ui/code_edit/code_edit.h>
#include <ui/controls/collapsible_header.h>
#include <ui/forms/tab_order.h>
#include <ui/tests/clerk_typing.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <functional>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

// Holds what the frame tests share: ways to fill and read boxes by object name, to read a stored
// cell, and to open the header row the frames write into.
class RZQFrames : public test::OnBothDatabasesForRZQ
{
protected:
    // Types text into the frame's edit named name as a user does (the binder writes it when
    // the frame saves).
    static void Type(QWidget &frame, const QString &name, const QString &text)
    {
        // ASSERT_NE leaves only this helper, not the calling test, so a missing box is reported
        // and the test goes on without the text.
        auto *edit = frame.findChild<QLineEdit *>(name);
        ASSERT_NE(edit, nullptr) << name.toStdString();
        edit->setText(text);
        // setText() does not raise textEdited, the signal that marks a change as the user's, so it
        // is raised by hand after the text is in place.
        Q_EMIT edit->textEdited(text);
    }
    QVariant Cell(const QString &table, const QString &column, const QVariant &pk) const
    {
        // Names of tables and columns cannot be bound, so they are joined into the statement and
        // must be literals of the tests; the key is bound.
        return value(u"select "_s + column + u" from "_s + table + u" where pk = :pk"_s,
                     {{u"pk"_s, pk}});
    }

    static void SetField(TDataSet &dataSet, const QString &name, const QVariant &value)
    {
        dataSet.FieldByName(name).SetValue(value);
    }
    static QString Text(QWidget &frame, const QString &name)
    {
        auto *edit = frame.findChild<QLineEdit *>(name);
        // A missing box gives a text that no test expects, so the comparison fails with a readable
        // message and the test does not crash.
        return edit ? edit->text() : u"<none>"_s;
    }
    static void SetText(QWidget &frame, const QString &name, const QString &text)
    {
        // No textEdited is raised here, so this suits boxes whose text the frame reads or compares
        // itself, such as an account's number. The box has to exist, because the pointer is not
        // checked.
        frame.findChild<QLineEdit *>(name)->setText(text);
    }

    // The header row of inventory instruction 7, open for editing as a page holds it.
    void OpenHeader(TQVTQuery &header)
    {
        // The switches are stored as "YES" and "no", in unlike case, so that the trade frame has
        // to read them ignoring case.
        exec(u"insert into depo_order_inv (tranzit_doc_id, special_delivery, "
             "settlement_system_method) values (7, 'YES', 'no')"_s);
        header.SetConnectionName(DU()->Connection());
        header.SetSQL(u"select * from depo_order_inv where tranzit_doc_id = 7"_s);
        header.SetCachedUpdates(true);
        header.Open();
        // The row stays in Edit state for the rest of the test: the frames and the tests set its
        // fields directly and read them back without posting.
        header.Edit();
    }

    test::TShotFolder m_shots;
    // Stands in for the message boxes. An answer has to be queued before the call that asks, and
    // Shown() keeps growing with each message of the test.
    test::ScopedScriptedMessages m_messages;
};

// Follows one link through its whole life, with a new frame for every step, so that only the key
// and the stored row carry over from one step to the next.
TEST_P(RZQFrames, ALinkIsStoredChangedAndDeletedWhenEmptied)
{
    exec(u"insert into depo_doc_link (in_doc_num) values ('another document')"_s);
    struct Step
    {
        const char *what;
        QString number;   // typed; null: left as it is
        bool stored;      // a key comes back
    };
    // The expected keys run null, new key, same key, null. The third step is the one that tells an
    // update from a second insert.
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
        // A null number means that nothing is typed; the last step's empty string is not null, so
        // it is typed and empties the box. For the same reason that step counts as modified.
        if (!step.number.isNull())
            Type(frame, u"_in_doc_num"_s, step.number);
        EXPECT_EQ(frame.IsModified(), !step.number.isNull()) << step.what;
        const QVariant saved = frame.SaveLink();
        EXPECT_EQ(saved.isValid() && !saved.isNull(), step.stored) << step.what;
        // Only a step that starts from a stored row can compare keys; on the first insert there is
        // no earlier key.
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
    // A read-only frame without a row has nothing to save: it answers null and leaves the other
    // document's link alone.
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
    // The row was inserted by hand just above, so its generated key is the greatest in the table.
    frame.Setup(u"RZQ"_s, 7, false, value(u"select max(pk) from depo_doc_link"_s));
    // The frame stands in no layout here, so it is given the height it asks for; otherwise the
    // picture could cut it off.
    frame.resize(520, frame.sizeHint().height());
    EXPECT_TRUE(test::TShotFolder::HasContent(m_shots.Save(frame, u"rzq_doc_link_frame"_s)));
    EXPECT_EQ(frame.findChild<QLineEdit *>(u"_in_doc_num"_s)->text(), u"17-ДЕП"_s);
}

// An account takes up two rows: depo_account_dtls refers through account_id to a depo_id row,
// where the number is the id and the branch is the issuer. The test follows both rows through
// insert, update and delete.
TEST_P(RZQFrames, AnAccountKeepsItsNumberAndBranchAsAnIdentifier)
{
    QVariant key;
    {
        TAccountDtlsFrame frame;
        frame.Setup(u"RZQ"_s, 7, false, nullptr, QVariant());
        EXPECT_FALSE(frame.IsModified());
        EXPECT_EQ(frame.SaveAccount(), QVariant()) << "a new empty account is not stored";
        SetText(frame, u"_account_id"_s, u"40701-A"_s);
        SetText(frame, u"_account_issuer"_s, u"B01"_s);
        // The box is called _section_name, but what is typed into it is stored in the column
        // section_code, as the check below reads it.
        Type(frame, u"_section_name"_s, u"S-1"_s);
        EXPECT_TRUE(frame.IsModified());
        key = frame.SaveAccount();
    }
    ASSERT_FALSE(key.isNull());
    EXPECT_EQ(Cell(u"depo_account_dtls"_s, u"section_code"_s, key), u"S-1"_s);
    const QVariant id = Cell(u"depo_account_dtls"_s, u"account_id"_s, key);
    EXPECT_EQ(Cell(u"depo_id"_s, u"id"_s, id), u"40701-A"_s);
    EXPECT_EQ(Cell(u"depo_id"_s, u"issuer"_s, id), u"B01"_s);

    TAccountDtlsFrame again;
    again.Setup(u"RZQ"_s, 7, false, nullptr, key);
    EXPECT_EQ(Text(again, u"_account_id"_s), u"40701-A"_s);
    EXPECT_EQ(Text(again, u"_section_name"_s), u"S-1"_s);
    EXPECT_FALSE(again.IsModified());
    // The stored branch is B01, so b01 is no change and B02 is one. Without the first check a
    // frame could be reported as modified although nothing of meaning had changed.
    SetText(again, u"_account_issuer"_s, u"b01"_s);
    EXPECT_FALSE(again.IsModified()) << "the branch is compared ignoring case";
    SetText(again, u"_account_issuer"_s, u"B02"_s);
    EXPECT_TRUE(again.IsModified());
    EXPECT_EQ(again.SaveAccount().toInt(), key.toInt());
    // The identifier is reached through the account row again, so the check holds whether its row
    // was updated or replaced; the count below shows that no old one stays behind.
    EXPECT_EQ(Cell(u"depo_id"_s, u"issuer"_s, Cell(u"depo_account_dtls"_s, u"account_id"_s, key)),
              u"B02"_s);
    EXPECT_EQ(Count(u"depo_id"_s), 1);

    // All three filled boxes have to be emptied, since the account is deleted only when nothing is
    // left in it. Its identifier row has to go too, or it would stay without an owner.
    SetText(again, u"_account_id"_s, QString());
    SetText(again, u"_account_issuer"_s, QString());
    Type(again, u"_section_name"_s, QString());
    EXPECT_EQ(again.SaveAccount(), QVariant()) << "an emptied account is deleted";
    EXPECT_EQ(Count(u"depo_account_dtls"_s), 0);
    EXPECT_EQ(Count(u"depo_id"_s), 0);

    TAccountDtlsFrame readOnly;
    readOnly.Setup(u"RZQ"_s, 7, true, nullptr, -1);
    EXPECT_TRUE(readOnly.Table().IsEmpty()) << "the absent mark opens no row";
    // Folding is a matter of display, so it has to work on a read-only frame as well.
    readOnly.SetUnfolded(false);
    EXPECT_FALSE(readOnly.IsUnfolded());
    readOnly.SetUnfolded(true);
    EXPECT_TRUE(readOnly.IsUnfolded());
}

TEST_P(RZQFrames, TheAccountLookupOffersThePartysDirectoryAccounts)
{
    exec(u"insert into contragents (contragent_id, person_code, short_name, f_or_p) values "
         "(1, 'HOLD01', 'Holder', 'LEGL'), (2, 'OTHER', 'Other', 'LEGL')"_s);
    // ACC-1 of type S and ACC-2 of type D belong to contragent 1, whose code is HOLD01; ACC-3
    // belongs to contragent 2.
    exec(u"insert into contragentaccounts (contragent_acc_id, contragent_id, account_code, "
         "account_type) values (1, 1, 'ACC-1', 'S'), (2, 1, 'ACC-2', 'D'), (3, 2, 'ACC-3', 'S')"_s);
    struct Case
    {
        const char *what;
        bool party;
        QString type;
        QString account;
        bool found;
    };
    // The lookup is narrowed first by the party and then by the type typed. With HOLD01 and no
    // type ACC-1 is found and ACC-3 is not; with type D only ACC-2 is left of the party's two
    // accounts.
    const Case cases[] = {
        {"the party's account", true, QString(), u"ACC-1"_s, true},
        {"another contragent's account", true, QString(), u"ACC-3"_s, false},
        {"of the type typed", true, u"D"_s, u"ACC-2"_s, true},
        {"not of the type typed", true, u"D"_s, u"ACC-1"_s, false},
        {"without a party frame nothing", false, QString(), u"ACC-1"_s, false},
    };
    for (const Case &c : cases) {
        TPartyDtlsFrame party;
        party.Setup(u"RZQ"_s, 7, {}, false, QVariant());
        party.findChild<QLineEdit *>(u"_person_code"_s)->setText(u"HOLD01"_s);
        TAccountDtlsFrame frame;
        frame.Setup(u"RZQ"_s, 7, false, c.party ? &party : nullptr, QVariant());
        SetText(frame, u"_account_type"_s, c.type);
        // Entering the box comes after the party's code and the type are in place, because the
        // lookup depends on both. UpdateName() then looks the code up, and Found() tells the
        // outcome.
        frame._account_idEnter();
        auto *account = frame.findChild<TCodeEdit *>(u"_account_id"_s);
        account->setText(c.account);
        account->UpdateName();
        EXPECT_EQ(account->Found(), c.found) << c.what;
    }
}

// A party is spread over several tables: its own row, a registration document that the row refers
// to, and identifiers in depo_id joined through depo_party_dtls_id. The test checks that all of
// them are written together, shrink when the kind changes and go when the party goes.
TEST_P(RZQFrames, APartyWritesItsIdentifiersAndDocumentAndIsDeletedWhenEmpty)
{
    // An identifier with the same issuer as an INN but without a party; it has to be left over
    // after every delete below.
    exec(u"insert into depo_id (id, issuer) values ('someone else', 'TXID')"_s);
    QVariant key;
    {
        TPartyDtlsFrame frame;
        frame.Setup(u"RZQ"_s, 7, {}, false, QVariant());
        EXPECT_EQ(frame.Table().FieldByName(u"individual_or_entity"_s).AsString(), u"LEGL"_s);
        EXPECT_FALSE(frame.IsOpen()) << "closed after setup";
        EXPECT_TRUE(frame.IsBlockEmpty());
        // Setup itself fills in the kind LEGL, so the kind alone must not count as data, or each
        // untouched frame would store an empty party.
        EXPECT_EQ(frame.SaveParty(), QVariant()) << "nothing but the default kind is deleted";
        EXPECT_EQ(Count(u"depo_party_dtls"_s), 0);

        SetField(frame.Table(), u"name"_s, u"ООО \"Ромашка\"'; --"_s);
        SetText(frame, u"_inn"_s, u"7701000001"_s);
        SetText(frame, u"_okpo"_s, u"12345678"_s);
        // The document is appended to the frame's own dataset and left unposted; SaveParty() has
        // to store it and put its key into the party row.
        TDataSet &legl = frame.LeglDocTable();
        legl.Append();
        SetField(legl, u"doc_type_code"_s, u"OGRN"_s);
        SetField(legl, u"reg_num"_s, u"1027700000001"_s);
        EXPECT_TRUE(frame.IsModified());
        EXPECT_FALSE(frame.IsBlockEmpty());
        key = frame.SaveParty();
    }
    ASSERT_FALSE(key.isNull());
    EXPECT_EQ(Cell(u"depo_party_dtls"_s, u"name"_s, key), u"ООО \"Ромашка\"'; --"_s);
    const QVariant document = Cell(u"depo_party_dtls"_s, u"entity_reg_dtls"_s, key);
    EXPECT_EQ(Cell(u"depo_entity_reg_dtls"_s, u"reg_num"_s, document), u"1027700000001"_s);
    // The INN is stored under the issuer TXID and the OKPO code under OKPO. The join runs through
    // the link table, so an identifier that was stored but not tied to the party would not be
    // counted.
    EXPECT_EQ(value(u"select count(*) from depo_party_dtls_id pdi join depo_id i on i.pk = pdi.id "
                    "where pdi.party_dtls = :p and ((i.issuer = 'TXID' and i.id = '7701000001') or "
                    "(i.issuer = 'OKPO' and i.id = '12345678'))"_s,
                    {{u"p"_s, key}})
                  .toInt(),
              2);

    // An individual now: the question first, then the document and the OKPO code go.
    TPartyDtlsFrame frame;
    frame.Setup(u"RZQ"_s, 7, {}, false, key);
    EXPECT_EQ(Text(frame, u"_inn"_s), u"7701000001"_s);
    EXPECT_FALSE(frame.IsModified());
    ASSERT_EQ(frame.LeglDocTable().RecordCount(), 1);
    // The answer no has to leave everything as it was: the kind, the document, and also the radio
    // button, which must go back to legal.
    m_messages->QueueAnswer(IDNO);
    frame._individual_or_entityClick(false);
    EXPECT_TRUE(frame.IsLegal()) << "answered no";
    EXPECT_TRUE(frame.findChild<QRadioButton *>(u"_legal"_s)->isChecked());
    EXPECT_EQ(frame.LeglDocTable().RecordCount(), 1);
    m_messages->QueueAnswer(IDYES);
    // The argument is true for a legal entity, so false asks for an individual. The document would
    // be lost by the change, which is why the frame asks before making it.
    frame._individual_or_entityClick(false);
    EXPECT_FALSE(frame.IsLegal());
    EXPECT_TRUE(frame.LeglDocTable().IsEmpty());
    EXPECT_EQ(Text(frame, u"_okpo"_s), QString());
    EXPECT_EQ(m_messages->Shown().size(), 2);
    // The party keeps its key when its kind changes, so references to it stay valid.
    EXPECT_EQ(frame.SaveParty().toInt(), key.toInt());
    EXPECT_EQ(Cell(u"depo_party_dtls"_s, u"individual_or_entity"_s, key), u"INDV"_s);
    EXPECT_EQ(Count(u"depo_entity_reg_dtls"_s), 0) << "the removed document is deleted";
    EXPECT_EQ(Count(u"depo_party_dtls_id"_s), 1);
    // There were three identifiers: the stranger's, the INN and the OKPO code. An individual keeps
    // the INN, so two are left and one link row remains.
    EXPECT_EQ(Count(u"depo_id"_s), 2) << "the emptied OKPO code is deleted";

    // A block the form forbids is cleared and deleted at save.
    TPartyDtlsFrame forbidden;
    forbidden.Setup(u"RZQ"_s, 7, {}, false, key);
    forbidden.SetBlockState(2);
    // Passes when the header is disabled or closed; a forbidden block must not be both usable and
    // open.
    EXPECT_FALSE(forbidden.Header()->isEnabled() && forbidden.Header()->IsOpen());
    // The party is still stored with its name and INN, and no box was emptied by hand, so the
    // delete here comes from the forbidden state alone.
    EXPECT_EQ(forbidden.SaveParty(), QVariant());
    EXPECT_EQ(Count(u"depo_party_dtls"_s), 0);
    EXPECT_EQ(Count(u"depo_party_dtls_id"_s), 0);
    EXPECT_EQ(Count(u"depo_id"_s), 1) << "only the other party's identifier is left";

    TPartyDtlsFrame readOnly;
    readOnly.Setup(u"RZQ"_s, 7, {}, true, -1);
    EXPECT_TRUE(readOnly.Table().IsEmpty()) << "the absent mark opens no row";
}

TEST_P(RZQFrames, APartyTakesTheContragentsRequisitesFromTheDirectory)
{
    exec(u"insert into contragents (contragent_id, person_code, short_name, name, f_or_p, ogrn, "
         "inn, okpo) values (1, 'REG01', 'Регистратор', 'АО \"Регистратор\"', 'LEGL', "
         "'1027700000002', '7702000002', '87654321'), (2, 'IND01', 'Иванов', 'Иванов И. И.', "
         "'INDV', null, '770300000003', null)"_s);
    // The registrar's document has type OTHR and carries its own type name, which becomes the
    // narrative. The individual's has type 21, which the dictionary names, so its narrative stays
    // empty although a type name is stored here too.
    exec(u"insert into person_reg_docs (person_reg_doc_id, person_id, person_type, doc_type, "
         "doc_num, doc_ser, doc_date, org, doc_place, doc_type_name) values "
         "(1, 1, 'DR', 'OTHR', 'Л-5', 'А', '2001-02-03 00:00:00', 'ФНС', null, 'Лицензия'), "
         "(2, 2, 'DR', '21', '123456', '45 01', '2010-05-06 00:00:00', 'ОВД', 'Москва', 'Паспорт')"_s);
    exec(u"insert into partad_dicts (partad_dict_id, qvt_code, partad_code, display_value, "
         "in_use, display_order) values ('INDV', 'T21', '21', 'Паспорт гражданина РФ', 'Y', 1)"_s);
    struct Case
    {
        const char *what;
        QString code;
        QString typedInn; // typed before: the frame asks
        int answer;
        QString name;     // taken; empty: not taken
        QString kind;
        QString narrative; // of the document taken
    };
    const Case cases[] = {
        {"an empty frame takes without asking", u"REG01"_s, QString(), IDNO,
         u"АО \"Регистратор\""_s, u"LEGL"_s, u"Лицензия"_s},
        {"an individual with a fixed-name document", u"IND01"_s, QString(), IDNO,
         u"Иванов И. И."_s, u"INDV"_s, QString()},
        {"a typed INN asks; yes takes", u"REG01"_s, u"1"_s, IDYES, u"АО \"Регистратор\""_s,
         u"LEGL"_s, u"Лицензия"_s},
        {"a typed INN asks; no keeps", u"REG01"_s, u"1"_s, IDNO, QString(), u"LEGL"_s, QString()},
    };
    for (const Case &c : cases) {
        // Shown() gathers the messages of all cases, so each case counts from where the one before
        // it ended.
        const int shownBefore = int(m_messages->Shown().size());
        TPartyDtlsFrame frame;
        frame.Setup(u"RZQ"_s, 7, {}, false, QVariant());
        // Switching an empty frame to an individual must not ask either: this click falls within
        // the messages counted for the case, and none is expected.
        if (c.kind == u"INDV"_s)
            frame._individual_or_entityClick(false);
        SetText(frame, u"_inn"_s, c.typedInn);
        if (!c.typedInn.isEmpty())
            m_messages->QueueAnswer(c.answer);
        {
            auto *code = frame.findChild<QLineEdit *>(u"_person_code"_s);
            // Signals are held back while the code is set, so that the lookup runs just once,
            // through the explicit call below.
            const QSignalBlocker blocker(code);
            code->setText(c.code);
        }
        frame._person_codeCodeChange(true);
        EXPECT_EQ(int(m_messages->Shown().size()) - shownBefore, c.typedInn.isEmpty() ? 0 : 1)
            << c.what << " " << m_messages->Shown().join(u" | "_s).toStdString();
        // After the answer no, the code is taken out again and no name is filled in, so the frame
        // does not show a code that does not match its data. Nothing is saved in this case.
        if (c.name.isEmpty()) {
            EXPECT_EQ(frame.findChild<QLineEdit *>(u"_person_code"_s)->text(), QString()) << c.what;
            EXPECT_TRUE(frame.Table().FieldByName(u"name"_s).IsNull()) << c.what;
            continue;
        }
        EXPECT_EQ(frame.Table().FieldByName(u"name"_s).AsString(), c.name) << c.what;
        EXPECT_EQ(frame.Table().FieldByName(u"individual_or_entity"_s).AsString(), c.kind) << c.what;
        // The two document tables are chosen by kind; the cast gives both branches of the
        // conditional one common type.
        TDataSet &kept = c.kind == u"LEGL"_s ? static_cast<TDataSet &>(frame.LeglDocTable())
                                             : frame.IndvDocTable();
        EXPECT_EQ(kept.FieldByName(u"narrative"_s).AsString(), c.narrative) << c.what;
        EXPECT_EQ(kept.FieldByName(c.kind == u"LEGL"_s ? u"reg_num"_s : u"doc_num"_s).AsString(),
                  c.kind == u"LEGL"_s ? u"Л-5"_s : u"123456"_s)
            << c.what;
        if (c.kind == u"INDV"_s) {
            auto *grid = frame.findChild<QTableWidget *>(u"_Indv_grid"_s);
            ASSERT_EQ(grid->rowCount(), 1);
            EXPECT_EQ(grid->item(0, 1)->text(), u"Паспорт гражданина РФ"_s)
                << "the grid names the type from the dictionary";
        }
        const QVariant key = frame.SaveParty();
        // The legal entity has an INN and an OKPO code, so two identifiers are tied to it. The
        // individual has no OKPO code in the directory, so it has only one.
        EXPECT_EQ(value(u"select count(*) from depo_party_dtls_id where party_dtls = :p"_s,
                        {{u"p"_s, key}})
                      .toInt(),
                  c.kind == u"LEGL"_s ? 2 : 1)
            << c.what;
    }
}

TEST_P(RZQFrames, TheAccountAndPartyFramesArePictured)
{
    exec(u"insert into partad_dicts (partad_dict_id, qvt_code, partad_code, display_value, "
         "in_use, display_order) values ('LEGL', 'TOGRN', 'OGRN', 'Свидетельство о регистрации (ОГРН)', 'Y', 1)"_s);
    exec(u"insert into depo_entity_reg_dtls (doc_type_code, reg_num, reg_doc_part, "
         "date_of_incorporation, reg_org) values ('OGRN', '1027700000001', '77', "
         "'2002-08-01 00:00:00', 'МИ ФНС № 46')"_s);
    exec(u"insert into depo_party_dtls (name, ogrn, individual_or_entity, resident_indicator, "
         "entity_reg_dtls, person_code) values ('ООО \"Ромашка\"', '1027700000001', 'LEGL', "
         "'Yes', (select max(pk) from depo_entity_reg_dtls), 'ROM01')"_s);
    const QVariant key = value(u"select max(pk) from depo_party_dtls"_s);
    QWidget page;
    page.resize(760, 10);
    auto *layout = new QVBoxLayout(&page);
    auto *party = new TPartyDtlsFrame(&page);
    auto *account = new TAccountDtlsFrame(&page);
    layout->addWidget(party);
    layout->addWidget(account);
    layout->addStretch();
    int reported = 0;
    // The callback receives by how much the frame's height changed. The test adds the changes up,
    // and the sum has to be above zero once the block is opened.
    party->Setup(u"RZQ"_s, 7, [&](QWidget *, int delta) { reported += delta; }, false, key);
    account->Setup(u"RZQ"_s, 7, false, party, QVariant());
    page.resize(760, page.sizeHint().height());
    EXPECT_TRUE(test::TShotFolder::HasContent(m_shots.Save(page, u"rzq_party_closed"_s)));
    party->ExpandBlock();
    EXPECT_TRUE(party->IsOpen());
    EXPECT_GT(reported, 0) << "the page is told the frame grew";
    // The callback here only counts, so the page is given its new height by hand before the second
    // picture.
    page.resize(760, page.sizeHint().height());
    EXPECT_TRUE(test::TShotFolder::HasContent(m_shots.Save(page, u"rzq_party_open"_s)));
    auto *grid = party->findChild<QTableWidget *>(u"_legl_grid"_s);
    ASSERT_EQ(grid->rowCount(), 1);
    // The row stores just the code OGRN; the text in the grid comes from the dictionary row
    // inserted at the start.
    EXPECT_EQ(grid->item(0, 1)->text(), u"Свидетельство о регистрации (ОГРН)"_s);
}

// The boxes the Tab key visits in the active window, from the one holding the focus once
// round: their names, "+" for the button of a block's header.
static QStringList TabWalk(const QWidget &window)
{
    // A header's button is recognised by its parent, so the button of every block gives the same
    // "+" in the expected lists.
    return test::TabWalk(window, [](const QWidget &at) {
        return qobject_cast<TCollapsibleHeader *>(at.parentWidget()) ? u"+"_s : at.objectName();
    });
}

// A clerk tabs through a frame top to bottom and left to right, a block's "+" before what it
// opens, in the order the frame is built and after the editor orders its window by position
// when it is shown (folded); a grid or a name box hands the Tab key on, the frames themselves
// take no stop.
TEST_P(RZQFrames, TabWalksTheFramesInReadingOrderFoldedAndOpen)
{
    exec(u"insert into depo_based_info (contract_code, narrative, doc_num, doc_date) values "
         "('OTHR', 'Письмо эмитента', '77', '2024-03-02 00:00:00')"_s);
    // Ties every basis in the table to instruction 7; the table holds just the one inserted above,
    // so the list of bases has a row.
    exec(u"insert into depo_order_inv_based_info (order_inv, based_info) select 7, pk from "
         "depo_based_info"_s);
    TQVTQuery header;
    // Both cases use this one header, so it is declared outside them and outlives the pages built
    // in the loops.
    OpenHeader(header);
    // A page's frames as set up on it: where the walk starts folded and open, and what opens
    // every block that folds.
    struct Frames
    {
        // The starts are functions and not widgets, so the box is looked up when the walk begins.
        std::function<QWidget *()> foldedStart;
        std::function<QWidget *()> openStart;
        std::function<void()> unfold;
    };
    struct Case
    {
        const char *what;
        QString shot; // the picture of the open frames
        // The frames are made as children of the page and are deleted with it, so the functions
        // returned by build hold valid pointers only as long as that page lives.
        std::function<Frames(QWidget &page, QVBoxLayout &layout)> build;
        QStringList folded;
        QStringList open;
    };
    const Case cases[] = {
        {"party, place and bases",
         u"rzq_frames_tab_walk"_s,
         [&](QWidget &page, QVBoxLayout &layout) {
             auto *party = new TPartyDtlsFrame(&page);
             auto *place = new TPlaceOfSettlementFrame(&page);
             auto *bases = new TBaseInfoFrame(&page);
             for (QWidget *frame : std::initializer_list<QWidget *>{party, place, bases})
                 layout.addWidget(frame);
             party->Setup(u"RZQ"_s, 7, {}, false, QVariant());
             place->Setup(u"RZQ"_s, 7, {}, &header, false, QVariant());
             bases->Setup(u"RZQ"_s, 7, false);
             // The party's button stands first whether the block is folded or open, so both walks
             // begin there.
             const auto start = [party] { return party->Header()->Button(); };
             return Frames{start, start, [party, place] {
                               party->ExpandBlock();
                               place->ExpandBlock();
                           }};
         },
         {u"+"_s, u"_person_code"_s, u"_person_name"_s, u"+"_s, u"_id"_s, u"_name"_s,
          u"_legl_grid"_s, u"_add"_s, u"_upd"_s, u"_del"_s},
         {u"+"_s, u"_person_code"_s, u"_person_name"_s, u"_resident"_s, u"_legal"_s, u"_inn"_s,
          u"_okpo"_s, u"_ogrn"_s, u"_legl_grid"_s, u"_legl_doc_add"_s, u"+"_s, u"_id"_s, u"_name"_s,
          u"_legl_grid"_s, u"_add"_s, u"_upd"_s, u"_del"_s}},
        {"account, security, deal and link",
         u"rzq_frames_tab_walk_deal"_s,
         [&](QWidget &page, QVBoxLayout &layout) {
             auto *account = new TAccountDtlsFrame(&page);
             auto *security = new TSecurityInfoFrame(&page);
             auto *trade = new TTradeInfoFrame(&page);
             auto *link = new TRZQDocLinkFrame(&page);
             for (QWidget *frame : std::initializer_list<QWidget *>{account, security, trade, link})
                 layout.addWidget(frame);
             account->Setup(u"RZQ"_s, 7, false, nullptr, QVariant());
             account->SetUnfolded(false);
             security->Setup(u"RZQ"_s, 7, &header, false);
             trade->Setup(7, QVariant(), {}, &header, false);
             link->Setup(u"RZQ"_s, 7, false, QVariant());
             // Folded, the account frame shows no box that takes the Tab key, so the first walk
             // begins at the security code. Once it is unfolded, the walk has to begin at the
             // account number, or the expected list would be turned round.
             return Frames{
                 [security] { return security->findChild<QWidget *>(u"_security_code"_s); },
                 [account] { return account->findChild<QWidget *>(u"_account_id"_s); },
                 [account, trade] {
                     account->SetUnfolded(true);
                     trade->ExpandBlock();
                 }};
         },
         {u"_security_code"_s, u"_isin_code"_s, u"_security_name"_s, u"_security_info"_s,
          u"_quantity"_s, u"+"_s, u"_settlement_amount"_s, u"_settlement_amount_ccy_code"_s,
          u"_in_doc_num"_s, u"_in_reg_date"_s},
         {u"_account_id"_s,
          u"_account_issuer"_s,
          u"_section_name"_s,
          u"_account_type"_s,
          u"_security_code"_s,
          u"_isin_code"_s,
          u"_security_name"_s,
          u"_security_info"_s,
          u"_quantity"_s,
          u"+"_s,
          u"_settlement_amount"_s,
          u"_settlement_amount_ccy_code"_s,
          u"settlement_date"_s,
          u"trade_date"_s,
          u"_deal_price_amount"_s,
          u"_deal_price_ccy_code"_s,
          u"common_reference"_s,
          u"_reregistration_dtls"_s,
          u"_special_delivery"_s,
          u"_settlement_system_method"_s,
          u"_in_doc_num"_s,
          u"_in_reg_date"_s}},
    };
    for (const Case &c : cases) {
        // The same frames are walked twice, as built and after AdjustTabOrder(), each time on a
        // new page, because the ordering changes the page's focus chain for good.
        for (const bool orderedByEditor : {false, true}) {
            SCOPED_TRACE(std::string(c.what) +
                         (orderedByEditor ? ", ordered by position" : ", as built"));
            QWidget page;
            auto *layout = new QVBoxLayout(&page);
            const Frames frames = c.build(page, *layout);
            layout->addStretch();
            page.resize(760, page.sizeHint().height());
            page.show();
            page.activateWindow();
            // Focus is given only within an active window, and activation may come later than the
            // call, so the walk has to wait for it.
            ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
            if (orderedByEditor)
                AdjustTabOrder(&page);
            frames.foldedStart()->setFocus();
            EXPECT_EQ(TabWalk(page), c.folded);

            frames.unfold();
            page.resize(760, page.sizeHint().height());
            // Lets the layout and the boxes just shown settle before one of them is given the
            // focus.
            QCoreApplication::processEvents();
            frames.openStart()->setFocus();
            EXPECT_EQ(TabWalk(page), c.open);
            // Both passes show the same frames, so the picture is saved in one of them only.
            if (orderedByEditor) {
                EXPECT_TRUE(test::TShotFolder::HasContent(m_shots.Save(page, c.shot)));
            }
        }
    }
}

TEST_P(RZQFrames, TheTradeFrameMirrorsItsSwitchesAndPaintsAmountPairs)
{
    TQVTQuery header;
    OpenHeader(header);
    TTradeInfoFrame frame;
    frame.Setup(7, QVariant(), {}, &header, false);
    auto *special = frame.findChild<QCheckBox *>(u"_special_delivery"_s);
    auto *method = frame.findChild<QCheckBox *>(u"_settlement_system_method"_s);
    EXPECT_TRUE(special->isChecked()) << "\"YES\" in any case";
    EXPECT_FALSE(method->isChecked());
    // One switch is turned on and the other off. The header then holds "Yes" and "No" in this
    // exact spelling, whatever the case of the value read before.
    method->click();
    special->click();
    EXPECT_EQ(header.FieldByName(u"settlement_system_method"_s).AsString(), u"Yes"_s);
    EXPECT_EQ(header.FieldByName(u"special_delivery"_s).AsString(), u"No"_s);

    struct Pair
    {
        const char *amount;
        const char *currency;
    };
    // An amount and its currency need each other. With "5" and no currency, or RUB and no amount,
    // both boxes are painted as required; with both empty neither is.
    const struct
    {
        Pair pair;
        QString amount;
        QString currency;
        bool required;
    } pairs[] = {
        {{"_deal_price_amount", "_deal_price_ccy_code"}, u""_s, u""_s, false},
        {{"_deal_price_amount", "_deal_price_ccy_code"}, u"5"_s, u""_s, true},
        {{"_deal_price_amount", "_deal_price_ccy_code"}, u""_s, u"RUB"_s, true},
        {{"_settlement_amount", "_settlement_amount_ccy_code"}, u"10"_s, u""_s, true},
        {{"_settlement_amount", "_settlement_amount_ccy_code"}, u""_s, u""_s, false},
    };
    for (const auto &c : pairs) {
        const QString amountName = QString::fromLatin1(c.pair.amount);
        const QString currencyName = QString::fromLatin1(c.pair.currency);
        SetText(frame, amountName, c.amount);
        SetText(frame, currencyName, c.currency);
        // Both boxes are checked, the filled one too, since the paint marks the pair and not only
        // the gap.
        for (const QString &name : {amountName, currencyName})
            EXPECT_EQ(TTradeInfoFrame::IsPaintedRequired(frame.findChild<QLineEdit *>(name)),
                      c.required)
                << name.toStdString() << " '" << c.amount.toStdString() << "' '"
                << c.currency.toStdString() << "'";
    }

    // The price holds 11 digits and the settlement amount 13, so the twelfth and the fourteenth
    // digit typed are dropped.
    const struct
    {
        const char *edit;
        const char *typed;
        QString kept;
    } limits[] = {
        {"_deal_price_amount", "123456789012", u"12345678901"_s},
        {"_settlement_amount", "12345678901234", u"1234567890123"_s},
    };
    for (const auto &c : limits) {
        auto *edit = frame.findChild<QLineEdit *>(QString::fromLatin1(c.edit));
        edit->clear();
        // Sent as keys, since a limit kept by a validator would not act on setText().
        QTest::keyClicks(edit, QString::fromLatin1(c.typed));
        EXPECT_EQ(edit->text(), c.kept) << c.edit;
    }

    // Takes the typed price away again, so that it does not go into the deal and keep it stored
    // when common_reference is emptied below.
    SetText(frame, u"_deal_price_amount"_s, QString());
    Type(frame, u"common_reference"_s, u"REF-1"_s);
    EXPECT_TRUE(frame.IsModified());
    const QVariant key = frame.SaveTrade();
    ASSERT_FALSE(key.isNull());
    EXPECT_EQ(Cell(u"depo_trade_info"_s, u"common_reference"_s, key), u"REF-1"_s);

    TTradeInfoFrame again;
    again.Setup(7, key, {}, &header, false);
    EXPECT_EQ(Text(again, u"common_reference"_s), u"REF-1"_s);
    Type(again, u"common_reference"_s, QString());
    EXPECT_EQ(again.SaveTrade(), QVariant()) << "an emptied deal is deleted";
    EXPECT_EQ(Count(u"depo_trade_info"_s), 0);

    TTradeInfoFrame readOnly;
    // The deal's key is the absent mark, yet the switch still has a state to show, because it is
    // read from the header and not from the deal.
    readOnly.Setup(7, -1, {}, &header, true);
    EXPECT_TRUE(readOnly.Table().IsEmpty());
    auto *locked = readOnly.findChild<QCheckBox *>(u"_settlement_system_method"_s);
    EXPECT_TRUE(locked->isChecked()) << "\"Yes\" from the switch above";
    // The click does turn the box over; the frame then has to put it back, and the header's value
    // stays what the box shows.
    locked->click();
    EXPECT_TRUE(locked->isChecked()) << "a read-only frame puts the switch back";
}

// Choosing a place writes into two datasets: its type goes to the shared header and its name to
// the frame's own row.
TEST_P(RZQFrames, ASettlementPlaceIsTakenFromTheCentresPlaces)
{
    exec(u"insert into dl_settlement_places (dc, settlement_place_code, name, "
         "settlement_place_type, town) values ('RZQ', 'P01', 'Регистратор Один', 'REGI', "
         "'Москва'), ('SLF', 'P02', 'Чужой', 'DEPO', 'Тверь')"_s);
    TQVTQuery header;
    OpenHeader(header);
    const struct
    {
        QString code;
        QVariant type;
        QVariant name;
    } cases[] = {
        {u"P01"_s, u"REGI"_s, u"Регистратор Один"_s},
        {u"P02"_s, QVariant(), QVariant()}, // another centre's place
        {u""_s, QVariant(), QVariant()},
    };
    // The header is shared by the cases, so after P01 it holds REGI. The nulls expected next show
    // that an unknown or empty code clears the type and does not merely leave it unset.
    for (const auto &c : cases) {
        TPlaceOfSettlementFrame frame;
        frame.Setup(u"RZQ"_s, 7, {}, &header, false, QVariant());
        auto *code = frame.findChild<QLineEdit *>(u"_id"_s);
        {
            // Keeps the box's own signals from running the lookup, so that the result comes from
            // the single call to the handler.
            const QSignalBlocker blocker(code);
            code->setText(c.code);
        }
        frame._idCodeChange();
        EXPECT_EQ(header.FieldByName(u"place_of_settlement_type"_s).Value(), c.type)
            << c.code.toStdString();
        EXPECT_EQ(frame.Table().FieldByName(u"name"_s).Value(), c.name) << c.code.toStdString();
    }

    TPlaceOfSettlementFrame frame;
    frame.Setup(u"RZQ"_s, 7, {}, &header, false, QVariant());
    SetText(frame, u"_id"_s, u"P01"_s);
    frame._idCodeChange();
    EXPECT_TRUE(frame.IsModified());
    // The place is stored as a name row that refers to a depo_id row holding the code, so the
    // check below takes two steps to reach P01.
    const QVariant key = frame.SavePlace();
    ASSERT_FALSE(key.isNull());
    EXPECT_EQ(Cell(u"depo_party_id_name"_s, u"name"_s, key), u"Регистратор Один"_s);
    EXPECT_EQ(Cell(u"depo_id"_s, u"id"_s, Cell(u"depo_party_id_name"_s, u"id"_s, key)), u"P01"_s);

    TPlaceOfSettlementFrame again;
    again.Setup(u"RZQ"_s, 7, {}, &header, false, key);
    EXPECT_EQ(Text(again, u"_id"_s), u"P01"_s);
    EXPECT_FALSE(again.IsModified());
    SetText(again, u"_id"_s, QString());
    // Emptying the box is not enough: the handler has to take the name away as well, and only then
    // is the row empty and deleted together with its identifier.
    again._idCodeChange();
    EXPECT_EQ(again.SavePlace(), QVariant()) << "an emptied place is deleted";
    EXPECT_EQ(Count(u"depo_party_id_name"_s), 0);
    EXPECT_EQ(Count(u"depo_id"_s), 0);
}

TEST_P(RZQFrames, TheTradeAndPlaceFramesArePictured)
{
    exec(u"insert into currencies (currency_code, name) values ('RUB', 'Российский рубль')"_s);
    exec(u"insert into depo_reregistration_dtls_code (code, description) values ('REGI', "
         "'Регистратор')"_s);
    exec(u"insert into depo_trade_info (common_reference, settlement_date, trade_date, "
         "deal_price_ccy_code, deal_price_amount) values ('REF-7', '2024-03-06 00:00:00', "
         "'2024-03-05 00:00:00', 'RUB', 101.5)"_s);
    TQVTQuery header;
    OpenHeader(header);
    header.FieldByName(u"settlement_amount"_s).SetValue(10150.0);
    header.FieldByName(u"settlement_amount_ccy_code"_s).SetValue(u"RUB"_s);
    // Only the code is put into the header. The name shown beside it comes from the code table
    // filled above, as the last check of the test confirms.
    header.FieldByName(u"reregistration_dtls"_s).SetValue(u"REGI"_s);
    QWidget page;
    auto *layout = new QVBoxLayout(&page);
    auto *trade = new TTradeInfoFrame(&page);
    auto *place = new TPlaceOfSettlementFrame(&page);
    layout->addWidget(trade);
    layout->addWidget(place);
    layout->addStretch();
    // The place frame is given no key and so stays empty in both pictures, while the deal is read
    // from the row inserted above.
    trade->Setup(7, value(u"select max(pk) from depo_trade_info"_s), {}, &header, false);
    place->Setup(u"RZQ"_s, 7, {}, &header, false, QVariant());
    page.resize(760, page.sizeHint().height());
    EXPECT_TRUE(test::TShotFolder::HasContent(m_shots.Save(page, u"rzq_trade_closed"_s)));
    trade->ExpandBlock();
    EXPECT_TRUE(trade->IsOpen());
    page.resize(760, page.sizeHint().height());
    EXPECT_TRUE(test::TShotFolder::HasContent(m_shots.Save(page, u"rzq_trade_open"_s)));
    EXPECT_EQ(Text(*trade, u"_reregistration_name"_s), u"Регистратор"_s);
}

TEST_P(RZQFrames, BasesAreStoredAnewAtEverySaveAndDroppedWhenForbidden)
{
    exec(u"insert into partad_dicts (partad_dict_id, qvt_code, partad_code, display_value, "
         "base_qvt_code, in_use, display_order) values ('BASE', 'TCONT', 'CONT', 'Договор', 'N', "
         "'Y', 1)"_s);
    // Another instruction's basis stays as it is.
    exec(u"insert into depo_based_info (contract_code, doc_num) values ('CONT', 'other')"_s);
    exec(u"insert into depo_order_inv_based_info (order_inv, based_info) values (8, "
         "(select max(pk) from depo_based_info))"_s);
    const auto bases = [this](int order) {
        // Joined to the basis itself, so a link whose basis no longer exists is not counted as
        // stored.
        return value(u"select count(*) from depo_order_inv_based_info l join depo_based_info b "
                     "on b.pk = l.based_info where l.order_inv = :o"_s,
                     {{u"o"_s, order}})
            .toInt();
    };
    TBaseInfoFrame frame;
    frame.Setup(u"RZQ"_s, 7, false);
    EXPECT_TRUE(frame.IsBlockEmpty());
    // Added through the dialog as a user does: fill in, OK.
    QTimer::singleShot(0, [] {
        auto *dialog = qobject_cast<TBaseInfoEditFrm *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        for (const auto &[name, text] : {std::pair{u"_contract_code"_s, u"CONT"_s},
                                         std::pair{u"edDocNumberIndv"_s, u"Д-1'"_s},
                                         std::pair{u"edDocDateIndv"_s, u"05.03.2024"_s}}) {
            auto *edit = dialog->findChild<QLineEdit *>(name);
            edit->setText(text);
            // Raised by hand as in Type(), so that the dialog takes the text as typed.
            Q_EMIT edit->textEdited(text);
        }
        dialog->accept();
    });
    frame._addClick();
    ASSERT_EQ(frame.Table().RecordCount(), 1);
    EXPECT_TRUE(frame.ListChanged());
    // Cancelled, a new basis is dropped.
    QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
    frame._addClick();
    EXPECT_EQ(frame.Table().RecordCount(), 1);
    // Put straight into the dataset, past the dialog, to get a basis with neither number nor date.
    // The list on screen does not follow from this by itself, which is why RefreshList() is called
    // after it.
    frame.Table().Append();
    frame.Table().FieldByName(u"contract_code"_s).SetValue(u"OTHR"_s);
    frame.Table().FieldByName(u"narrative"_s).SetValue(u"Письмо"_s);
    frame.Table().Post();
    frame.RefreshList();

    // The checker gathers errors between BeginCheck() and EndCheck(), so the count is read before
    // the check is ended. The first basis is complete; the second gives one error for the number
    // and one for the date.
    SyntaxChecker().BeginCheck(nullptr);
    EXPECT_FALSE(frame.CheckData()) << "the second basis has no number and date";
    const int errors = SyntaxChecker().Results().Count();
    SyntaxChecker().EndCheck();
    EXPECT_EQ(errors, 2);

    // Saving does not depend on the check: the list is stored with its incomplete second basis.
    frame.SaveBases(7);
    EXPECT_EQ(bases(7), 2);
    const QVariant firstKeys = value(u"select min(based_info) from depo_order_inv_based_info "
                                     "where order_inv = 7"_s);
    // The second save replaces the rows and does not update them, so the smallest key of the list
    // grows while their number stays at 2. A key of a basis therefore must not be kept across a
    // save.
    frame.SaveBases(7);
    EXPECT_EQ(bases(7), 2) << "saved again, the list is stored anew";
    EXPECT_GT(value(u"select min(based_info) from depo_order_inv_based_info where order_inv = 7"_s)
                  .toInt(),
              firstKeys.toInt());
    // The other instruction's basis and the two of the latest save; had the first save's rows been
    // left behind, there would be five.
    EXPECT_EQ(Count(u"depo_based_info"_s), 3) << "the old rows are gone";
    EXPECT_EQ(value(u"select doc_num from depo_based_info where contract_code = 'CONT' and "
                    "pk <> (select based_info from depo_order_inv_based_info where order_inv = 8)"_s),
              u"Д-1'"_s);

    TBaseInfoFrame again;
    again.Setup(u"RZQ"_s, 7, false);
    EXPECT_EQ(again.Table().RecordCount(), 2);
    EXPECT_FALSE(again.IsModified());
    // Deleting a basis asks first, so the answer is queued before the click.
    m_messages->QueueAnswer(IDYES);
    again._delClick();
    EXPECT_EQ(again.Table().RecordCount(), 1);
    EXPECT_TRUE(again.IsModified());
    again.SetBlockState(2);
    EXPECT_TRUE(again.Forbidden());
    // One basis is still in the frame's table, so the empty result comes from the forbidden state
    // and not from an empty list.
    again.SaveBases(7);
    EXPECT_EQ(bases(7), 0) << "a forbidden list is saved empty";
    EXPECT_EQ(bases(8), 1);
}

TEST_P(RZQFrames, TheBasisFrameAndDialogArePictured)
{
    exec(u"insert into partad_dicts (partad_dict_id, qvt_code, partad_code, display_value, "
         "base_qvt_code, in_use, display_order) values ('BASE', 'TCONT', 'CONT', "
         "'Договор купли-продажи', 'N', 'Y', 1)"_s);
    exec(u"insert into depo_based_info (contract_code, narrative, doc_num, doc_date) values "
         "('CONT', null, '15/03-К', '2024-03-01 00:00:00'), ('OTHR', 'Письмо эмитента', '77', "
         "'2024-03-02 00:00:00')"_s);
    exec(u"insert into depo_order_inv_based_info (order_inv, based_info) select 7, pk from "
         "depo_based_info"_s);
    TBaseInfoFrame frame;
    frame.Setup(u"RZQ"_s, 7, false);
    frame.resize(760, frame.sizeHint().height());
    EXPECT_TRUE(test::TShotFolder::HasContent(m_shots.Save(frame, u"rzq_base_frame"_s)));
    frame.Table().Last();
    // The dialog works on the dataset's current record, so the record is put into Edit state
    // before the dialog is made and cancelled after it is closed.
    frame.Table().Edit();
    TBaseInfoEditFrm dialog(frame.Table());
    dialog.show();
    EXPECT_TRUE(test::TShotFolder::HasContent(m_shots.SaveWithTitleBar(dialog, u"rzq_base_edit"_s)));
    EXPECT_TRUE(dialog.findChild<QLineEdit *>(u"_narrative"_s)->isEnabled()) << "kind OTHR";
    dialog.close();
    frame.Table().Cancel();

    TQVTQuery legl, indv;
    // The legal document is opened with a null key and appended as a new record; the individual's
    // is opened with the absent mark and without appending, so it stays empty.
    OpenRZQTable(legl, u"depo_entity_reg_dtls"_s, QVariant(), false, true);
    OpenRZQTable(indv, u"depo_individual_document"_s, -1, false, false);
    legl.FieldByName(u"doc_type_code"_s).SetValue(u"OGRN"_s);
    legl.FieldByName(u"reg_num"_s).SetValue(u"1027700000001"_s);
    TDocumentEditfrm document(legl, indv, true);
    document.show();
    EXPECT_TRUE(test::TShotFolder::HasContent(m_shots.SaveWithTitleBar(document, u"rzq_document_edit"_s)));
    // A narrative belongs to the kind that has no fixed name; OGRN has one, so the box is locked,
    // unlike the basis of kind OTHR above.
    EXPECT_FALSE(document.findChild<QLineEdit *>(u"_legl_narrative"_s)->isEnabled());
    SyntaxChecker().BeginCheck(nullptr);
    // The type and the number are filled in, so the two errors expected are those for the date and
    // the issuing body.
    EXPECT_FALSE(CheckPartyDocument(legl, indv, true)) << "date and issuing body are missing";
    EXPECT_EQ(SyntaxChecker().Results().Count(), 2);
    SyntaxChecker().EndCheck();
    document.close();
}

TEST_P(RZQFrames, ASecurityChosenFillsTheHeaderAndItsDescription)
{
    // The instrument type is made longer than the header's column on purpose: EQTYLONGER has to be
    // cut to EQTY. The second security belongs to centre SLF and must not be found from RZQ.
    exec(u"insert into securities (security_c, short_name, state_regi, isin_code, dc, issue_type, "
         "face_currency, face_value, serial_number, state_reg_date, proprietary_security_code, "
         "issue_category, security_type, security_classification_cfi, financial_instrument_type) "
         "values ('S1', 'Ромашка АО', '1-01-00001-A', 'RU0000000001', 'RZQ', 'SHAR', 'RUB', 1000, "
         "3, '2004-05-06 00:00:00', 'PSC1', 'ORDI', 'AO', 'ESVUFR', 'EQTYLONGER'), "
         "('S2', 'Чужая', '1-02-00002-A', 'RU0000000002', 'SLF', 'SHAR', null, null, null, null, "
         "null, null, null, null, null)"_s);
    TQVTQuery header;
    OpenHeader(header);
    struct Case
    {
        const char *what;
        const char *edit;
        QString code;
        QString name; // taken; empty: nothing taken
    };
    const Case cases[] = {
        {"by ISIN", "_isin_code", u"RU0000000001"_s, u"Ромашка АО"_s},
        {"by state registration number", "_security_code", u"1-01-00001-A"_s, u"Ромашка АО"_s},
        {"another centre's security", "_isin_code", u"RU0000000002"_s, QString()},
        {"a quote in the code", "_security_code", u"1-01'"_s, QString()},
    };
    for (const Case &c : cases) {
        // The header is shared by the cases, so what the one before filled in is cleared;
        // otherwise a security that was not found would seem to be taken.
        for (const QString &column : {u"security_name"_s, u"state_reg_num"_s, u"isin_identifier"_s})
            header.FieldByName(column).SetValue(QVariant());
        TSecurityInfoFrame frame;
        frame.Setup(u"RZQ"_s, 7, &header, false);
        auto *edit = frame.findChild<QLineEdit *>(QString::fromLatin1(c.edit));
        {
            const QSignalBlocker blocker(edit);
            edit->setText(c.code);
        }
        // Each box has its own handler, and either one has to fill in the other's column too, as
        // the checks of both codes show.
        QString::fromLatin1(c.edit) == u"_isin_code"_s ? frame._isin_codeCodeChange()
                                                     : frame._security_codeCodeChange();
        EXPECT_EQ(header.FieldByName(u"security_name"_s).AsString(), c.name) << c.what;
        if (c.name.isEmpty())
            continue;
        EXPECT_EQ(header.FieldByName(u"state_reg_num"_s).AsString(), u"1-01-00001-A"_s) << c.what;
        EXPECT_EQ(header.FieldByName(u"isin_identifier"_s).AsString(), u"RU0000000001"_s) << c.what;
        EXPECT_EQ(header.FieldByName(u"financial_instrument_type"_s).AsString(), u"EQTY"_s)
            << "cut to the column";
        const QString description = frame.findChild<QPlainTextEdit *>(u"_security_info"_s)->toPlainText();
        // The amount and its currency are joined into one part of the description, and every part
        // ends with "; ".
        EXPECT_TRUE(description.contains(u"Номинал: 1000 RUB; "_s)) << description.toStdString();
        EXPECT_TRUE(description.contains(u"Код вида ценной бумаги (CFI): ESVUFR; "_s))
            << description.toStdString();
    }
}

// The boxes take no free text, so a code in them is one the lookup offers, and the name filled in
// belongs to it. The test tries typing, pasting, stepping and deleting on each box.
TEST_P(RZQFrames, SecurityAndPlaceCodesAreOnlyChosenFromTheLookup)
{
    exec(u"insert into securities (security_c, short_name, state_regi, isin_code, dc) values "
         "('S1', 'Ромашка АО', '1-01-00001-A', 'RU0000000001', 'RZQ')"_s);
    exec(u"insert into dl_settlement_places (dc, settlement_place_code, name, "
         "settlement_place_type, town) values ('RZQ', 'P01', 'Регистратор Один', 'REGI', "
         "'Москва')"_s);
    TQVTQuery header;
    OpenHeader(header);
    const struct
    {
        const char *what;
        bool place; // the settlement place frame's box, else the security frame's
        const char *edit;
        QString code; // the lookup's only code
        QString name; // what choosing the code fills in
    } boxes[] = {
        {"state registration number", false, "_security_code", u"1-01-00001-A"_s,
         u"Ромашка АО"_s},
        {"ISIN", false, "_isin_code", u"RU0000000001"_s, u"Ромашка АО"_s},
        {"settlement place", true, "_id", u"P01"_s, u"Регистратор Один"_s},
    };
    for (const auto &box : boxes) {
        for (const QString &column : {u"security_name"_s, u"state_reg_num"_s, u"isin_identifier"_s})
            header.FieldByName(column).SetValue(QVariant());
        TSecurityInfoFrame security;
        security.Setup(u"RZQ"_s, 7, &header, false);
        TPlaceOfSettlementFrame place;
        place.Setup(u"RZQ"_s, 7, {}, &header, false, QVariant());
        // Reads the name from where the box writes it: the place frame's own table, or the header
        // for the two security boxes.
        const auto taken = [&] {
            return box.place ? place.Table().FieldByName(u"name"_s).AsString()
                             : header.FieldByName(u"security_name"_s).AsString();
        };
        QWidget &frame = box.place ? static_cast<QWidget &>(place) : security;
        auto *edit = frame.findChild<QLineEdit *>(QString::fromLatin1(box.edit));
        ASSERT_NE(edit, nullptr) << box.what;
        ASSERT_EQ(edit->text(), QString()) << box.what;
        // The keys spell a code that the lookup does have, so the refusal is of typing as such and
        // not of an unknown code.
        QTest::keyClicks(edit, box.code);
        EXPECT_EQ(edit->text(), QString()) << box.what << ": typed characters are refused";
        // Both paste shortcuts are tried with the valid code on the clipboard; neither may put it
        // into the box.
        QApplication::clipboard()->setText(box.code);
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        QTest::keyClick(edit, Qt::Key_Insert, Qt::ShiftModifier);
        EXPECT_EQ(edit->text(), QString()) << box.what << ": pasting is refused";
        EXPECT_EQ(taken(), QString()) << box.what;

        // The lookup holds one code, so a single step down reaches it, and the name has to be
        // filled in just as after any other choice.
        QTest::keyClick(edit, Qt::Key_Down);
        EXPECT_EQ(edit->text(), box.code) << box.what << ": stepping through the lookup chooses";
        EXPECT_EQ(taken(), box.name) << box.what;
        QTest::keyClicks(edit, u"7"_s);
        EXPECT_EQ(edit->text(), box.code) << box.what << ": nothing is typed onto a chosen code";
        // One key takes the whole code away, since a part of it would be a code that was not
        // chosen.
        QTest::keyClick(edit, Qt::Key_Backspace);
        EXPECT_EQ(edit->text(), QString()) << box.what << ": the whole code is taken away";
        // QLineEdit resets this flag when its text is set by the program, so the box has to set it
        // again for the deletion to count as the user's.
        EXPECT_TRUE(edit->isModified()) << box.what << ": as the user's own edit";
    }
}

TEST_P(RZQFrames, TheSecurityDescriptionLeavesOutWhatIsEmpty)
{
    TQVTQuery header;
    OpenHeader(header);
    // An empty value leaves out its label as well. The amount and the currency share one label, so
    // either of them alone is enough to show it: 1000 without a currency, or USD without an
    // amount. Amounts have no needless zeros and take a decimal comma, so 0.5 gives 0,5.
    const struct
    {
        QVariant amount;
        QVariant currency;
        QVariant kind;
        QString expected;
    } cases[] = {
        {QVariant(), QVariant(), QVariant(), QString()},
        {QVariant(), QVariant(), u"SHAR"_s, u"Вид ценной бумаги: SHAR; "_s},
        {1000.0, QVariant(), QVariant(), u"Номинал: 1000; "_s},
        {QVariant(), u"USD"_s, QVariant(), u"Номинал: USD; "_s},
        {0.5, u"USD"_s, u"BOND"_s, u"Вид ценной бумаги: BOND; Номинал: 0,5 USD; "_s},
    };
    for (const auto &c : cases) {
        // All three fields are set in each case, nulls included, so nothing is left over from the
        // row before; the description is read from the open record without posting it.
        header.FieldByName(u"nominal_amount"_s).SetValue(c.amount);
        header.FieldByName(u"nominal_ccy_code"_s).SetValue(c.currency);
        header.FieldByName(u"security_classification"_s).SetValue(c.kind);
        EXPECT_EQ(RZQSecurityDescription(header), c.expected);
    }
}

TEST_P(RZQFrames, TheSecurityFrameIsPictured)
{
    exec(u"insert into securities (security_c, short_name, state_regi, isin_code, dc, issue_type, "
         "face_currency, face_value, serial_number, state_reg_date, issue_category, security_type) "
         "values ('S1', 'Ромашка АО ап', '1-01-00001-A', 'RU0000000001', 'RZQ', 'SHAR', 'RUB', "
         "1000, 3, '2004-05-06 00:00:00', 'ORDI', 'AO')"_s);
    TQVTQuery header;
    OpenHeader(header);
    // The quantity belongs to the header and not to the security, so it is set by hand to have the
    // box filled in the picture.
    header.FieldByName(u"quantity"_s).SetValue(150.0);
    TSecurityInfoFrame frame;
    frame.Setup(u"RZQ"_s, 7, &header, false);
    auto *isin = frame.findChild<QLineEdit *>(u"_isin_code"_s);
    {
        const QSignalBlocker blocker(isin);
        isin->setText(u"RU0000000001"_s);
    }
    frame._isin_codeCodeChange();
    frame.resize(760, frame.sizeHint().height());
    EXPECT_TRUE(test::TShotFolder::HasContent(m_shots.Save(frame, u"rzq_security_frame"_s)));
}

// The frames stay alive between the saves, unlike in the tests above, so each of them has to
// remember the key it was given by its own insert.
TEST_P(RZQFrames, ASecondSaveInOneSessionUpdatesTheRowsItStored)
{
    TQVTQuery header;
    OpenHeader(header);
    TPartyDtlsFrame party;
    party.Setup(u"RZQ"_s, 7, {}, false, QVariant());
    TAccountDtlsFrame account;
    account.Setup(u"RZQ"_s, 7, false, &party, QVariant());
    TRZQDocLinkFrame link;
    link.Setup(u"RZQ"_s, 7, false, QVariant());
    TTradeInfoFrame trade;
    trade.Setup(7, QVariant(), {}, &header, false);
    TPlaceOfSettlementFrame place;
    place.Setup(u"RZQ"_s, 7, {}, &header, false, QVariant());
    // Gives the five frames one form, so that the same steps run on each. The functions refer to
    // the frames declared above, which therefore have to outlive this table.
    const struct
    {
        const char *table;
        std::function<void(const QString &text)> type;
        std::function<QVariant()> save;
    } frames[] = {
        {"depo_party_dtls",
         [&](const QString &text) { SetText(party, u"_inn"_s, text); },
         [&] { return party.SaveParty(); }},
        {"depo_account_dtls", [&](const QString &text) { Type(account, u"_section_name"_s, text); },
         [&] { return account.SaveAccount(); }},
        {"depo_doc_link", [&](const QString &text) { Type(link, u"_in_doc_num"_s, text); },
         [&] { return link.SaveLink(); }},
        {"depo_trade_info", [&](const QString &text) { Type(trade, u"common_reference"_s, text); },
         [&] { return trade.SaveTrade(); }},
        {"depo_party_id_name", [&](const QString &text) { SetText(place, u"_id"_s, text); },
         [&] { return place.SavePlace(); }},
    };
    for (const auto &frame : frames) {
        const QString table = QString::fromLatin1(frame.table);
        frame.type(u"1"_s);
        const QVariant first = frame.save();
        // The key of the first save has to come back and the table still hold one row; a frame
        // that forgot its key would insert a second.
        frame.type(u"2"_s);
        const QVariant second = frame.save();
        EXPECT_FALSE(first.isNull()) << frame.table;
        EXPECT_EQ(second.toInt(), first.toInt()) << frame.table;
        EXPECT_EQ(Count(table), 1) << frame.table;
        frame.type(QString());
        EXPECT_EQ(frame.save(), QVariant()) << frame.table;
        EXPECT_EQ(Count(table), 0) << frame.table << ": emptied, it is deleted";
        // After the delete the frame must forget the old key: an update of the missing row would
        // change nothing, and the text would be lost.
        frame.type(u"3"_s);
        EXPECT_FALSE(frame.save().isNull()) << frame.table << ": typed again, it is stored again";
        EXPECT_EQ(Count(table), 1) << frame.table;
    }
    // The INN went through "1", "2", empty and "3"; one link and the value "3" show that no
    // identifier of an earlier save is left.
    EXPECT_EQ(Count(u"depo_party_dtls_id"_s), 1);
    EXPECT_EQ(value(u"select id from depo_id where issuer = 'TXID'"_s), u"3"_s);
}

// Runs every test of the fixture on both databases, since keys, dates and empty values may be
// handled differently by each.
INSTANTIATE_TEST_SUITE_P(BothKinds, RZQFrames,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

} // namespace tarn

#include "lookups_database_test.h"

#include <QSqlRecord>

namespace tarn::test {

using namespace Qt::Literals::StringLiterals;

QStringList LookupsPgDdl()
{
    return {
        u"create table securities (security_c varchar(12) primary key, short_name "
          "varchar(120), sec_type_07 varchar(10), state_regi varchar(40), registrator_code "
          "varchar(12))"_s,
        u"create view v_securities as select security_c, short_name, state_regi, "
          "registrator_code from securities"_s,
        u"create table issuers (person_code varchar(12) primary key, short_name "
          "varchar(120))"_s,
        u"create table security_type_07 (issue_type varchar(10) primary key, issue_name "
          "varchar(120))"_s,
        u"create table persons (person_code varchar(12) primary key, short_name "
          "varchar(120))"_s,
        u"create table accounts (person_code varchar(12), account_type varchar(10), "
          "account_code varchar(20))"_s,
        u"create table sig_keys (key_id varchar(255), person_code varchar(12))"_s,
        u"create table trzt_contragents (person_code varchar(12), inn varchar(12), "
          "contragent_type varchar(1), location varchar(255), address varchar(255))"_s,
        u"create table help_files (help_id varchar(10) primary key, help_file bytea)"_s,
        u"create table rpt_templates (print_form_id integer primary key, rpt_template "
          "bytea, css_template bytea)"_s,
        u"create table rpt_rel_od (order_desc_id integer, print_form_id integer, isactive "
          "varchar(1), doc_version_id integer)"_s,
        u"create table xml_schemas (xml_schema_id integer primary key, description varchar(32), "
          "xml_schema bytea, version varchar(20), schema_type varchar(20))"_s,
        u"create table doc_versions (doc_version_id integer primary key, order_desc_id integer, "
          "xml_schema_id integer)"_s,
        u"create table orders (doc_id integer primary key, order_desc_id integer, "
          "contr_d_id varchar(25), createdate timestamp, depo_acc_code varchar(255), "
          "section_code varchar(255), depz_with varchar(10), contragent varchar(255), "
          "sec_code_count varchar(255), secur_name varchar(255), base varchar(255), "
          "detalisation varchar(255))"_s,
        u"create table order_sec (doc_id integer, sec_dir integer, sec_code varchar(12), "
          "quantity bigint, section_code varchar(20))"_s,
        u"create index order_sec_doc on order_sec (doc_id)"_s,
        u"create table order01 (doc_id integer primary key, contr_num varchar(25), "
          "contr_date timestamp, person_c varchar(12))"_s,
        u"create table order02 (doc_id integer primary key, depo_acc_c varchar(20), "
          "base_on varchar(255), contract_n varchar(25), contract_d timestamp)"_s,
        u"create table order03 (doc_id integer primary key, depo_acc_c varchar(20), "
          "person_c varchar(12), section_c varchar(20))"_s,
        u"create table order05 (doc_id integer primary key, person_c varchar(12))"_s,
        u"create table order06 (doc_id integer primary key, person_c varchar(12))"_s,
        u"create table order07 (doc_id integer primary key, destinatio varchar(255))"_s,
        u"create table o07_pay_req_sec (doc_id integer, security_c varchar(12), depo_acc_c "
          "varchar(20), section_co varchar(20))"_s,
        u"create index o07_pay_req_sec_doc on o07_pay_req_sec (doc_id)"_s,
        u"create table order174 (doc_id integer primary key, dep_acc_c varchar(20), sec_c "
          "varchar(20), con_code varchar(12), cor_acc_c varchar(20), cor_sec_c varchar(20), "
          "base_on varchar(255))"_s,
        u"create table order164 (doc_id integer primary key, bic varchar(9), payment_su "
          "varchar(255))"_s,
        u"create table order35 (doc_id integer primary key, dep_acc_c varchar(20), sec_c "
          "varchar(20), full_name varchar(255), sender_cod varchar(12), sec_price "
          "varchar(30), security_c varchar(12), security_q varchar(30))"_s,
        u"create table order36 (doc_id integer primary key, dep_acc_c varchar(20), sec_c "
          "varchar(20), recv_acc_c varchar(20), deponent_c varchar(12), full_name "
          "varchar(255), sec_price varchar(30), security_c varchar(12), security_q "
          "varchar(30))"_s,
        u"create table order40 (doc_id integer primary key, depo_acc_c varchar(20), "
          "section_c varchar(20), rep_form varchar(255), security_c varchar(12))"_s,
        u"create table order4c (doc_id integer primary key, rep_form varchar(255))"_s,
        u"create table order70 (doc_id integer primary key, undo_reg_n varchar(30), "
          "base_on varchar(255))"_s,
        u"create table order90 (doc_id integer primary key, depo_acc_c varchar(20), "
          "base_on varchar(255))"_s,
        u"create table o90_sections (doc_id integer, section_co varchar(20))"_s,
        u"create index o90_sections_doc on o90_sections (doc_id)"_s,
        u"create table ankets (doc_id integer, person_c varchar(12))"_s,
        u"create index ankets_doc on ankets (doc_id)"_s,
        u"create table order91 (doc_id integer primary key, depo_acc_c varchar(20), "
          "section_co varchar(20), base_on varchar(255))"_s,
        u"create table order10 (doc_id integer primary key, dep_acc_c varchar(20), sec_c "
          "varchar(20), corr_code varchar(12), deponent_c varchar(12), loro_acc_c "
          "varchar(20), loro_sec_c varchar(20), cor_acc_c varchar(20), cor_sec_c "
          "varchar(20), garb varchar(255), base_on varchar(255), based_numb varchar(25), "
          "based_date timestamp)"_s,
        u"create table order170 (doc_id integer primary key, dep_acc_c varchar(20), sec_c "
          "varchar(20), cor_acc_c varchar(20), cor_sec_c varchar(20), con_code varchar(12), "
          "base_on varchar(255), pay_sum numeric(18, 2))"_s,
    };
}

void LookupsTest::SetUp()
{
    DocStoreTest::SetUp();
    if (!m_ready)
        return;
    if (m_db->isPostgres()) {
        // The document fixture made orders in the least form its own tests use.
        Exec(u"drop table orders"_s);
        for (const QString &ddl : LookupsPgDdl())
            Exec(ddl);
    }
    if (m_db->db().record(u"order_descriptors"_s).indexOf(u"xml_schema_id"_s) < 0)
        Exec(u"alter table order_descriptors add column xml_schema_id integer"_s);
}

int LookupsTest::AddOrder(const QString &orderTypeId)
{
    const int docId = AddDoc(TDocType::dtOrder, TDocStatus::dsEdit);
    Exec(u"insert into orders (doc_id, order_desc_id) values (:d, :od)"_s,
         {{u"d"_s, docId}, {u"od"_s, Descriptor(orderTypeId)}});
    return docId;
}

} // namespace tarn::test

-- The owner-list orders as the new-document dialog offers them: order 62 (the owner list,
-- descriptor 146, body ol_order62), order 63 (a short order about a corporate action,
-- descriptor 163, body order63) and the notice of consent ASADVICE (descriptor 202, body
-- as_advice), each with the registration form, its own page, history, files and reports; and
-- the pages of a corporate-action notice (descriptor 203, title first). The header column the
-- order page fills beside those the owner register brings.
-- Order 63's descriptor number is ours; the others are those the depository's formats use.

alter table ol_order62 add column code_rest varchar(12);

-- A changed client's third flag beside change_anket and change_bank_prop.
alter table ol_shareholders add column change_quantity varchar(1);

alter table order63 add column depo_acc_code varchar(12);
alter table order63 add column security_code varchar(12);
alter table order63 add column fixing_date {datetime};
alter table order63 add column corp_type_code varchar(4);
alter table order63 add column base_on varchar(254);
alter table order63 add column issuer_code varchar(12);
alter table order63 add column issuer_name varchar(254);

-- The depositor's notice of consent to a corporate action.
create table as_advice (
    doc_id    integer primary key,
    reference varchar(30)
);
create index as_advice_reference on as_advice (reference);

insert into order_codes (order_type_id, period, in_use, doc_type, order_name) values
    ('62', 3, 'Y', 'ORDER', 'Распоряжение по сбору списка'),
    ('63', 3, 'Y', 'ORDER', 'Распоряжение по корпоративному действию'),
    ('ASADVICE', 3, 'Y', 'ORDER', 'Уведомление о согласии'),
    ('OLADVICE', 3, 'N', 'OLADVICE', 'Уведомление о корпоративном действии');

-- Order 63 is offered once it has its page, the notice of consent once it has its transfer
-- template; until then they stay inactive. (Descriptor 147 is order 42's later format.)
insert into order_descriptors (order_desc_id, order_type_id, isactive, body_table) values
    (146, '62', 'Y', 'ol_order62'),
    (163, '63', 'N', 'order63'),
    (202, 'ASADVICE', 'N', 'as_advice'),
    (203, 'OLADVICE', 'Y', 'ol_advice');

insert into order_views (order_desc_id, editor_uid, page_number) values
    (146, 'regform', 1), (146, '62_01', 2), (146, 'history', 3), (146, 'files', 4), (146, 'reports', 5),
    (163, 'regform', 1), (163, '63_01', 2), (163, 'history', 3), (163, 'files', 4), (163, 'reports', 5),
    (202, 'regform', 1), (202, 'AsAdvice', 2), (202, 'history', 3), (202, 'files', 4), (202, 'reports', 5),
    (203, 'ol_advice_title', 1), (203, 'ol_advice_rest', 2), (203, 'ol_advice_reqv', 3),
    (203, 'ol_advice_format', 4), (203, 'ol_advice_list', 5);

-- The orders' common print form, as every order type has it.
insert into sqls (sql_id, sql_str, description)
select 'RPTB' || od.order_desc_id,
       'select * from ' || od.body_table || ' where doc_id = :doc_id', 'body.dbf'
from order_descriptors od where od.order_desc_id in (146, 163, 202);
insert into sql_descriptors (order_desc_id, sql_id, sql_type, num)
select od.order_desc_id, 'RPTHEAD', 'RPT', 1
from order_descriptors od where od.order_desc_id in (146, 163, 202);
insert into sql_descriptors (order_desc_id, sql_id, sql_type, num)
select od.order_desc_id, 'RPTB' || od.order_desc_id, 'RPT', 2
from order_descriptors od where od.order_desc_id in (146, 163, 202);
insert into sql_descriptors (order_desc_id, sql_id, sql_type, num)
select od.order_desc_id, 'RPTSEC', 'RPT', 3
from order_descriptors od where od.order_desc_id in (146, 163, 202);
insert into rpt_rel_od (order_desc_id, print_form_id, isactive, doc_version_id, caption)
select od.order_desc_id, 1, 'Y', null, 'Поручение депо'
from order_descriptors od where od.order_desc_id in (146, 163, 202);

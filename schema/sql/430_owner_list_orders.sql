-- The owner-list orders as the new-document dialog offers them: order 62 (the owner list,
-- descriptor 146, body ol_order62), order 63 (a short order about a corporate action,
-- descriptor 147, body order63) and the notice of consent ASADVICE (descriptor 202, body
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

-- The three orders are offered once each has its print form and its transfer template (and
-- order 63 its page); until then they stay inactive.
insert into order_descriptors (order_desc_id, order_type_id, isactive, body_table) values
    (146, '62', 'N', 'ol_order62'),
    (147, '63', 'N', 'order63'),
    (202, 'ASADVICE', 'N', 'as_advice'),
    (203, 'OLADVICE', 'Y', 'ol_advice');

insert into order_views (order_desc_id, editor_uid, page_number) values
    (146, 'regform', 1), (146, '62_01', 2), (146, 'history', 3), (146, 'files', 4), (146, 'reports', 5),
    (147, 'regform', 1), (147, '63_01', 2), (147, 'history', 3), (147, 'files', 4), (147, 'reports', 5),
    (202, 'regform', 1), (202, 'AsAdvice', 2), (202, 'history', 3), (202, 'files', 4), (202, 'reports', 5),
    (203, 'ol_advice_title', 1), (203, 'ol_advice_rest', 2), (203, 'ol_advice_reqv', 3),
    (203, 'ol_advice_format', 4), (203, 'ol_advice_list', 5);

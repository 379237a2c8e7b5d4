-- Order 84 and "90_1_1" as the new-document dialog offers them: order type 84 with a
-- descriptor per page version (ids 26000 to 26999; version 2 active, version 1 kept for the
-- documents made with it), "90_1_1" on an inactive descriptor of type 90 over order901; the
-- pages of each, the statements that copy a document's body and its code lists, the
-- templates that write them (and load them back) and the print form every order has.
insert into order_codes (order_type_id, period, in_use, doc_type, order_name) values
    ('84', 3, 'Y', 'ORDER', 'Блокировка (разблокировка) операций по счету депо');
insert into order_descriptors (order_desc_id, order_type_id, isactive, body_table, xml_template_id) values
    (26081, '84', 'N', 'order84', 26903),
    (26082, '84', 'Y', 'order84', 26903),
    (26091, '90', 'N', 'order901', 26905);
insert into order_views (order_desc_id, editor_uid, page_number) values
    (26081, 'regform', 1), (26081, '84_1', 2), (26081, 'history', 3), (26081, 'files', 4), (26081, 'reports', 5),
    (26082, 'regform', 1), (26082, '84_2', 2), (26082, 'history', 3), (26082, 'files', 4), (26082, 'reports', 5),
    (26091, 'regform', 1), (26091, '90_1_1', 2), (26091, 'history', 3), (26091, 'files', 4), (26091, 'reports', 5);

-- Copying: the body (the manager formats the body table and the two doc ids into it), then the
-- code lists (the new and the source doc id).
insert into sqls (sql_id, sql_str, description) values
    ('O84CPY', 'insert into %s (doc_id, depo_acc_c, person_c, sec_c, permit_oper_da, rule_code_da, permit_oper_ns, rule_code_ns, permit_oper, rule_code, based_on, doc_no, doc_date, doc_no_off, doc_dt_off) select %d, depo_acc_c, person_c, sec_c, permit_oper_da, rule_code_da, permit_oper_ns, rule_code_ns, permit_oper, rule_code, based_on, doc_no, doc_date, doc_no_off, doc_dt_off from %s where doc_id = %d', 'Копирование поручения 84'),
    ('O901CPY', 'insert into %s (doc_id, based_on, open_sections) select %d, based_on, open_sections from %s where doc_id = %d', 'Копирование поручения 90 (открытие разделов)'),
    ('O84TCPY', 'insert into o84_tabs (doc_id, tab_id, tab_type, tab_value) select %d, tab_id, tab_type, tab_value from o84_tabs where doc_id = %d', 'Копирование списков поручения'),
    ('O84XML', 'select od.order_type_id as order_t_id, o.deposit_c, o.contrag_c, o.contr_d_id as order_number, o.createdate as order_date, o.execute_dt, o.expirat_dt, b.depo_acc_c, b.person_c, b.sec_c, b.permit_oper_da, b.rule_code_da, b.permit_oper_ns, b.rule_code_ns, b.permit_oper, b.rule_code, b.based_on, b.doc_no, b.doc_date, b.doc_no_off, b.doc_dt_off from orders o inner join order_descriptors od on od.order_desc_id = o.order_desc_id inner join order84 b on b.doc_id = o.doc_id where o.doc_id = %d', 'Поручение 84 в XML'),
    ('O901XML', 'select od.order_type_id as order_t_id, o.deposit_c, o.contrag_c, o.contr_d_id as order_number, o.createdate as order_date, o.execute_dt, o.expirat_dt, b.based_on, b.open_sections from orders o inner join order_descriptors od on od.order_desc_id = o.order_desc_id inner join order901 b on b.doc_id = o.doc_id where o.doc_id = %d', 'Поручение 90 (открытие разделов) в XML'),
    ('O84TXML', 'select tab_id, tab_type, tab_value from o84_tabs where doc_id = %d order by tab_id', 'Списки поручения в XML');
insert into sql_descriptors (order_desc_id, sql_id, sql_type, num) values
    (26081, 'O84CPY', 'CPY', 1), (26081, 'O84TCPY', 'CPY', 2), (26081, 'O84XML', 'XML', 1),
    (26082, 'O84CPY', 'CPY', 1), (26082, 'O84TCPY', 'CPY', 2), (26082, 'O84XML', 'XML', 1),
    (26091, 'O901CPY', 'CPY', 1), (26091, 'O84TCPY', 'CPY', 2), (26091, 'O901XML', 'XML', 1);

-- Every field tag is named after its column and the code lists are TAB lines, so the same
-- templates load a written order back. "90_1_1" is written in a version of its own, by which
-- a loaded file finds its descriptor beside order 90's.
insert into xml_templates (xml_template_id, xml_template_version, xml_template_name, xml_template, sql_id, xml_version) values
    (26903, 1, 'ORDER84', '<#TEMPLATE name=ORDER_HEADER node=NONE><ORDER84><#depo_acc_c><#person_c><#sec_c><#permit_oper_da><#rule_code_da><#permit_oper_ns><#rule_code_ns><#permit_oper><#rule_code><#based_on><#doc_no><#doc_date type=DATE><#doc_no_off><#doc_dt_off type=DATE><#TEMPLATE name=O84_TABS></ORDER84>', 'O84XML', '1'),
    (26904, 1, 'O84_TABS', '<#TEMPLATE name=O84_TAB node=TAB table=o84_tabs allrecord=TRUE>', 'O84TXML', '1'),
    (26906, 1, 'O84_TAB', '<TAB><#tab_id><#tab_type><#tab_value></TAB>', null, '1'),
    (26905, 1, 'ORDER901', '<#TEMPLATE name=ORDER_HEADER node=NONE><ORDER901><#based_on><#open_sections><#TEMPLATE name=O84_TABS></ORDER901>', 'O901XML', '2');

-- The print form every order has: its body statement, the three statements and the form.
insert into sqls (sql_id, sql_str, description)
select 'RPTB' || od.order_desc_id,
       'select * from ' || od.body_table || ' where doc_id = :doc_id', 'body.dbf'
from order_descriptors od
where od.order_desc_id in (26081, 26082, 26091);
insert into sql_descriptors (order_desc_id, sql_id, sql_type, num)
select od.order_desc_id, 'RPTHEAD', 'RPT', 1
from order_descriptors od where od.order_desc_id in (26081, 26082, 26091);
insert into sql_descriptors (order_desc_id, sql_id, sql_type, num)
select od.order_desc_id, 'RPTB' || od.order_desc_id, 'RPT', 2
from order_descriptors od where od.order_desc_id in (26081, 26082, 26091);
insert into sql_descriptors (order_desc_id, sql_id, sql_type, num)
select od.order_desc_id, 'RPTSEC', 'RPT', 3
from order_descriptors od where od.order_desc_id in (26081, 26082, 26091);
insert into rpt_rel_od (order_desc_id, print_form_id, isactive, doc_version_id, caption)
select od.order_desc_id, 1, 'Y', null, 'Поручение депо'
from order_descriptors od where od.order_desc_id in (26081, 26082, 26091);

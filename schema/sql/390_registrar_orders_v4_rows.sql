-- The registrar orders 35, 35/1, 37, 36 and 38 in versions 4 and 5 of their pages (built on the
-- shared frames: the parties as client requisites, the settlement place, the order's bases):
-- a descriptor per version (ids 26000 to 26999), version 5 active and the earlier versions of
-- 221 kept inactive for the documents made with them; the pages of each, the copy statements,
-- and the templates that write the parties' requisites too. The order types stay offered: the
-- same templates load a written order back.
update order_descriptors set isactive = 'N' where order_desc_id in (22013, 22023, 22033, 22042, 22052);
insert into order_descriptors (order_desc_id, order_type_id, isactive, body_table, xml_template_id) values
    (26014, '35', 'N', 'order35', 26901),
    (26015, '35', 'Y', 'order35', 26901),
    (26024, '35/1', 'N', 'order35', 26901),
    (26025, '35/1', 'Y', 'order35', 26901),
    (26034, '37', 'N', 'order35', 26901),
    (26035, '37', 'Y', 'order35', 26901),
    (26044, '36', 'N', 'order36', 26902),
    (26045, '36', 'Y', 'order36', 26902),
    (26054, '38', 'N', 'order36', 26902),
    (26055, '38', 'Y', 'order36', 26902);
insert into order_views (order_desc_id, editor_uid, page_number) values
    (26014, 'regform', 1), (26014, '35_4', 2), (26014, 'history', 3), (26014, 'files', 4), (26014, 'reports', 5),
    (26015, 'regform', 1), (26015, '35_5', 2), (26015, 'history', 3), (26015, 'files', 4), (26015, 'reports', 5),
    (26024, 'regform', 1), (26024, '351_4', 2), (26024, 'history', 3), (26024, 'files', 4), (26024, 'reports', 5),
    (26025, 'regform', 1), (26025, '351_5', 2), (26025, 'history', 3), (26025, 'files', 4), (26025, 'reports', 5),
    (26034, 'regform', 1), (26034, '37_4', 2), (26034, 'history', 3), (26034, 'files', 4), (26034, 'reports', 5),
    (26035, 'regform', 1), (26035, '37_5', 2), (26035, 'history', 3), (26035, 'files', 4), (26035, 'reports', 5),
    (26044, 'regform', 1), (26044, '36_4', 2), (26044, 'history', 3), (26044, 'files', 4), (26044, 'reports', 5),
    (26045, 'regform', 1), (26045, '36_5', 2), (26045, 'history', 3), (26045, 'files', 4), (26045, 'reports', 5),
    (26054, 'regform', 1), (26054, '38_4', 2), (26054, 'history', 3), (26054, 'files', 4), (26054, 'reports', 5),
    (26055, 'regform', 1), (26055, '38_5', 2), (26055, 'history', 3), (26055, 'files', 4), (26055, 'reports', 5);
insert into sql_descriptors (order_desc_id, sql_id, sql_type, num) values
    (26014, 'O35CPY', 'CPY', 1),
    (26014, 'O35XML', 'XML', 1),
    (26015, 'O35CPY', 'CPY', 1),
    (26015, 'O35XML', 'XML', 1),
    (26024, 'O35CPY', 'CPY', 1),
    (26024, 'O35XML', 'XML', 1),
    (26025, 'O35CPY', 'CPY', 1),
    (26025, 'O35XML', 'XML', 1),
    (26034, 'O35CPY', 'CPY', 1),
    (26034, 'O35XML', 'XML', 1),
    (26035, 'O35CPY', 'CPY', 1),
    (26035, 'O35XML', 'XML', 1),
    (26044, 'O36CPY', 'CPY', 1),
    (26044, 'O36XML', 'XML', 1),
    (26045, 'O36CPY', 'CPY', 1),
    (26045, 'O36XML', 'XML', 1),
    (26054, 'O36CPY', 'CPY', 1),
    (26054, 'O36XML', 'XML', 1),
    (26055, 'O36CPY', 'CPY', 1),
    (26055, 'O36XML', 'XML', 1);
-- The body's columns as 222 writes them, then the parties' requisites of version 4.
insert into xml_templates (xml_template_id, xml_template_version, xml_template_name, xml_template, sql_id, xml_version) values
    (26901, 2, 'ORDER35', '<#TEMPLATE name=ORDER_HEADER node=NONE><ORDER35><#dep_acc_c><#deponent_c><#sec_c><#client_cod><#reestr_cod><#reestr_bic><#sender_cod><#full_name><#sr_acc_c><#doc_type><#doc_num><#doc_date type=DATE><#doc2_num><#doc2_date type=DATE><#doc3_num><#doc3_date type=DATE><#base_on><#security_c><#security_q><#sec_price type=NUMBER><#curr_code><#oper_num><#oper_date type=DATE><#oper_mark><#oper_mode><#need_cvit><#add_info><#reciv_payment><#person_bic><#pr_client_code><#pr_client_name><#pr_client_bic><#pr_client_acc><#client_name><#client_bic><#client_acc></ORDER35>', 'O35XML', '1'),
    (26902, 2, 'ORDER36', '<#TEMPLATE name=ORDER_HEADER node=NONE><ORDER36><#dep_acc_c><#deponent_c><#sec_c><#client_cod><#reestr_cod><#reestr_bic><#is_account><#acc_type><#recv_acc_c><#full_name><#recv_name><#recv_num><#recv_part><#recv_date type=DATE><#recv_organ><#promise_ch><#doc_type><#doc_num><#doc_date type=DATE><#doc2_num><#doc2_date type=DATE><#doc3_num><#doc3_date type=DATE><#base_on><#security_c><#security_q><#sec_price type=NUMBER><#curr_code><#oper_date type=DATE><#oper_mode><#need_cvit><#add_info><#pr_jur_or_ind><#receiver_code><#person_bic><#pr_client_code><#pr_client_name><#pr_client_bic><#pr_client_acc><#client_name><#client_bic><#client_acc></ORDER36>', 'O36XML', '1');

-- The print form every order has: its body statement, the three statements and the form.
insert into sqls (sql_id, sql_str, description)
select 'RPTB' || od.order_desc_id,
       'select * from ' || od.body_table || ' where doc_id = :doc_id', 'body.dbf'
from order_descriptors od
where od.order_desc_id between 26014 and 26055;
insert into sql_descriptors (order_desc_id, sql_id, sql_type, num)
select od.order_desc_id, 'RPTHEAD', 'RPT', 1
from order_descriptors od where od.order_desc_id between 26014 and 26055;
insert into sql_descriptors (order_desc_id, sql_id, sql_type, num)
select od.order_desc_id, 'RPTB' || od.order_desc_id, 'RPT', 2
from order_descriptors od where od.order_desc_id between 26014 and 26055;
insert into sql_descriptors (order_desc_id, sql_id, sql_type, num)
select od.order_desc_id, 'RPTSEC', 'RPT', 3
from order_descriptors od where od.order_desc_id between 26014 and 26055;
insert into rpt_rel_od (order_desc_id, print_form_id, isactive, doc_version_id, caption)
select od.order_desc_id, 1, 'Y', null, 'Поручение депо'
from order_descriptors od where od.order_desc_id between 26014 and 26055;

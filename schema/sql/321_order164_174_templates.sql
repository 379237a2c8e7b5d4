-- How orders 16/4, 17/4 and 17/5 are written as XML when signed, and loaded back: the header of
-- 207, then the order row under ORDER164 (the sender, periodicity and amount, the deal and the
-- receiver's rouble or currency requisites) or ORDER174 (17/4 and 17/5 share their body: the
-- counterparty, the deal, the pledge, source and target accounts and sections, the basis, then
-- both securities lists as SEC elements with their direction "C" or "D"). Field tags are named
-- after the body's columns, so the same templates map a file back onto the rows.
insert into xml_templates (xml_template_id, xml_template_name, xml_template_version, xml_version,
                           sql_id, xml_template) values
    (24070, 'ORDER164', 1, '1', null,
     '<#TEMPLATE name=ORDER_HEADER node=NONE><ORDER164><#bic><#facial_acc><#period><#payment_su type=NUMBER><#deal_num><#deal_date type=DATE><#currency_c><#rep_form><#bank_name><#bank_city><#bank_bic><#bank_corr><#inn><#pay_name><#pay_accoun><#ow_acc><#ow_acc_n1><#ow_acc_n2><#ow_addr1><#ow_addr2><#owner_inn><#owner_iin><#ow_swift><#ow_bn_n1><#ow_bn_n2><#ow_bn_a1><#ow_bn_a2><#ow_b_swift><#ow_b_bic><#bank_acc_c><#md_bn_n1><#md_bn_n2><#md_bn_a1><#md_bn_a2><#md_b_swift><#md_b_bic></ORDER164>'),
    (24071, 'ORDER174', 1, '1', null,
     '<#TEMPLATE name=ORDER_HEADER node=NONE><ORDER174><#con_code><#deal_num><#deal_date type=DATE><#deponent3><#base_acc><#base_sec><#deponent1><#dep_acc_c><#sec_c><#deponent2><#cor_acc_c><#cor_sec_c><#base_on><#TEMPLATE name=SEC_LINES></ORDER174>');

insert into sqls (sql_id, sql_str, description) values
    ('O164XML', 'select od.order_type_id as order_t_id, o.deposit_c, o.contrag_c, o.contr_d_id as order_number, o.createdate as order_date, o.execute_dt, o.expirat_dt, b.bic, b.facial_acc, b.period, b.payment_su, b.deal_num, b.deal_date, b.currency_c, b.rep_form, b.bank_name, b.bank_city, b.bank_bic, b.bank_corr, b.inn, b.pay_name, b.pay_accoun, b.ow_acc, b.ow_acc_n1, b.ow_acc_n2, b.ow_addr1, b.ow_addr2, b.owner_inn, b.owner_iin, b.ow_swift, b.ow_bn_n1, b.ow_bn_n2, b.ow_bn_a1, b.ow_bn_a2, b.ow_b_swift, b.ow_b_bic, b.bank_acc_c, b.md_bn_n1, b.md_bn_n2, b.md_bn_a1, b.md_bn_a2, b.md_b_swift, b.md_b_bic from orders o inner join order_descriptors od on od.order_desc_id = o.order_desc_id inner join order164 b on b.doc_id = o.doc_id where o.doc_id = %d',
     'Поручение 16/4 в XML'),
    ('O174XML', 'select od.order_type_id as order_t_id, o.deposit_c, o.contrag_c, o.contr_d_id as order_number, o.createdate as order_date, o.execute_dt, o.expirat_dt, b.con_code, b.deal_num, b.deal_date, b.deponent3, b.base_acc, b.base_sec, b.deponent1, b.dep_acc_c, b.sec_c, b.deponent2, b.cor_acc_c, b.cor_sec_c, b.base_on from orders o inner join order_descriptors od on od.order_desc_id = o.order_desc_id inner join order174 b on b.doc_id = o.doc_id where o.doc_id = %d',
     'Поручение 17/4, 17/5 в XML');

insert into sql_descriptors (order_desc_id, sql_id, sql_type, num) values
    (24001, 'O164XML', 'XML', 1),
    (24002, 'O164XML', 'XML', 1),
    (24003, 'O174XML', 'XML', 1),
    (24004, 'O174XML', 'XML', 1);

update order_descriptors set xml_template_id = 24070 where order_desc_id in (24001, 24002);
update order_descriptors set xml_template_id = 24071 where order_desc_id in (24003, 24004);

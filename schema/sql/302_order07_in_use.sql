-- How a signed order 07 is written as XML and loaded back: the header of 207, the order row,
-- then one PAY_REQ per requisite (grouped by its number) with its security lines as SEC
-- elements. The requisites come from a statement of their own that joins each requisite with its
-- lines (a requisite without lines gives one row whose line columns are empty, which the SEC
-- template skips); field tags are named after the columns. For the loader, node and table map
-- each PAY_REQ and SEC element onto its table, and parentkeys gives every line the number of
-- the requisite that holds it (the SEC element does not repeat it).
insert into xml_templates (xml_template_id, xml_template_name, xml_template_version, xml_version,
                           sql_id, xml_template) values
    (23070, 'ORDER07', 1, '1', null,
     '<#TEMPLATE name=ORDER_HEADER node=NONE><ORDER07><#change><#person_cod><#destinatio><#fixing_date type=DATE><#corporate_code><#TEMPLATE name=O07_REQS></ORDER07>'),
    (23071, 'O07_REQS', 1, '1', 'O07RXML',
     '<#TEMPLATE name=O07_REQ group=pay_req_id node=PAY_REQ table=o07_payment_req>'),
    (23072, 'O07_REQ', 1, '1', null,
     '<PAY_REQ><#pay_req_id><#prop_curr><#currency_c><#bank_name><#bank_city><#bank_bic><#bank_corr><#inn><#pay_name><#pay_accoun><#kpp><#addition><#ow_acc><#ow_acc_n1><#ow_acc_n2><#ow_addr1><#ow_addr2><#owner_inn><#owner_iin><#ow_swift><#ow_bn_n1><#ow_bn_n2><#ow_bn_a1><#ow_bn_a2><#ow_b_swift><#ow_b_bic><#bank_acc_c><#md_bn_n1><#md_bn_n2><#md_bn_a1><#md_bn_a2><#md_b_swift><#md_b_bic><#add_info><#proper_cod><#TEMPLATE name=O07_SEC allrecord=TRUE filter=pay_req_sec_id!= node=SEC table=o07_pay_req_sec parentkeys=pay_req_id></PAY_REQ>'),
    (23073, 'O07_SEC', 1, '1', null,
     '<SEC><#pay_req_sec_id><#depo_acc_c><#section_co><#security_c><#sec_type_07><#issuer_code></SEC>');

insert into sqls (sql_id, sql_str, description) values
    ('O07XML', 'select od.order_type_id as order_t_id, o.deposit_c, o.contrag_c, o.contr_d_id as order_number, o.createdate as order_date, o.execute_dt, o.expirat_dt, b.change, b.person_cod, b.destinatio, b.fixing_date, b.corporate_code from orders o inner join order_descriptors od on od.order_desc_id = o.order_desc_id inner join order07 b on b.doc_id = o.doc_id where o.doc_id = %d',
     'Поручение 07 в XML'),
    ('O07RXML', 'select r.pay_req_id, r.prop_curr, r.currency_c, r.bank_name, r.bank_city, r.bank_bic, r.bank_corr, r.inn, r.pay_name, r.pay_accoun, r.kpp, r.addition, r.ow_acc, r.ow_acc_n1, r.ow_acc_n2, r.ow_addr1, r.ow_addr2, r.owner_inn, r.owner_iin, r.ow_swift, r.ow_bn_n1, r.ow_bn_n2, r.ow_bn_a1, r.ow_bn_a2, r.ow_b_swift, r.ow_b_bic, r.bank_acc_c, r.md_bn_n1, r.md_bn_n2, r.md_bn_a1, r.md_bn_a2, r.md_b_swift, r.md_b_bic, r.add_info, r.proper_cod, s.pay_req_sec_id, s.depo_acc_c, s.section_co, s.security_c, s.sec_type_07, s.issuer_code from o07_payment_req r left outer join o07_pay_req_sec s on s.doc_id = r.doc_id and s.pay_req_id = r.pay_req_id where r.doc_id = %d order by r.pay_req_id, s.pay_req_sec_id',
     'Реквизиты поручения 07 в XML');

insert into sql_descriptors (order_desc_id, sql_id, sql_type, num) values
    (23001, 'O07XML', 'XML', 1),
    (23002, 'O07XML', 'XML', 1);

update order_descriptors set xml_template_id = 23070 where order_desc_id in (23001, 23002);

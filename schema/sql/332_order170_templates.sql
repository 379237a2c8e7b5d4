-- How the deal orders (17/0 to 17/30, 16/2, 16/3; body order170) are written as XML when signed,
-- and loaded back: the header of 207, then the order row under ORDER170 (both sides' depositors,
-- accounts and sections, the counterparty and its deal, the basis, the payment and its
-- requisites, the block-securities flag, the additional information and the credit terms of
-- the deal questionnaire), then the securities lines as SEC elements: the deal's list
-- (direction "N") and the questionnaire's pledge list (direction "Y") with its discounts and
-- maximum cost. Field tags are named after the columns, so the same templates map a file back
-- onto the rows; every version of a type writes the same file.
insert into xml_templates (xml_template_id, xml_template_name, xml_template_version, xml_version,
                           sql_id, xml_template) values
    (25070, 'ORDER170', 1, '1', null,
     '<#TEMPLATE name=ORDER_HEADER node=NONE><ORDER170><#deponent1><#dep_acc_c><#sec_c><#deponent2><#cor_acc_c><#cor_sec_c><#con_code><#deal_num><#deal_date type=DATE><#base_on><#pay_sum type=NUMBER><#pay_curr><#sen_acc><#sen_bic><#rec_acc><#rec_bic><#rep_form><#block_securities><#add_info><#cr_date_in type=DATE><#cr_date_ou type=DATE><#add_percen><#curr_credi><#sum_credit type=NUMBER><#rate_credi type=NUMBER><#state_deal><#TEMPLATE name=DEAL_SEC_LINES></ORDER170>'),
    (25071, 'DEAL_SEC_LINES', 1, '1', 'O170SECXML',
     '<#TEMPLATE name=DEAL_SEC_LINE node=SEC table=order_sec allrecord=TRUE>'),
    (25072, 'DEAL_SEC_LINE', 1, '1', null,
     '<SEC><#sec_dir><#sec_code><#quantity><#discount_i><#discount_o><#max_cost></SEC>');

insert into sqls (sql_id, sql_str, description) values
    ('O170XML', 'select od.order_type_id as order_t_id, o.deposit_c, o.contrag_c, o.contr_d_id as order_number, o.createdate as order_date, o.execute_dt, o.expirat_dt, b.deponent1, b.dep_acc_c, b.sec_c, b.deponent2, b.cor_acc_c, b.cor_sec_c, b.con_code, b.deal_num, b.deal_date, b.base_on, b.pay_sum, b.pay_curr, b.sen_acc, b.sen_bic, b.rec_acc, b.rec_bic, b.rep_form, b.block_securities, b.add_info, b.cr_date_in, b.cr_date_ou, b.add_percen, b.curr_credi, b.sum_credit, b.rate_credi, b.state_deal from orders o inner join order_descriptors od on od.order_desc_id = o.order_desc_id inner join order170 b on b.doc_id = o.doc_id where o.doc_id = %d',
     'Поручение по сделке в XML'),
    ('O170SECXML', 'select sec_dir, sec_code, quantity, discount_i, discount_o, max_cost from order_sec where doc_id = %d order by order_sec_id',
     'Ценные бумаги и залог поручения по сделке в XML');

-- The descriptors of 331 (25101 to 25634), not others a directory update may bring on the same
-- body.
insert into sql_descriptors (order_desc_id, sql_id, sql_type, num)
select order_desc_id, 'O170XML', 'XML', 1 from order_descriptors
where body_table = 'order170' and order_desc_id between 25101 and 25634;

update order_descriptors set xml_template_id = 25070
where body_table = 'order170' and order_desc_id between 25101 and 25634;

-- How order 63 (a short order about a corporate action, body order63) and the notice of consent
-- ASADVICE (body as_advice) are written as XML when signed, and loaded back: the order header
-- of 207, then the body row under ORDER63, each field tag named after its column; the notice
-- of consent goes without the batch envelope, its header and reference under its own root.
-- The corporate action's local id (as_advice.corp_action_id) stays at home: the depository
-- knows the action by its reference. Both are copied with their body row. With their
-- templates both types are offered.
insert into xml_templates (xml_template_id, xml_template_name, xml_template_version, xml_version,
                           sql_id, xml_template) values
    (43601, 'ORDER63', 1, '1', null,
     '<#TEMPLATE name=ORDER_HEADER node=NONE><ORDER63><#reference><#depo_acc_code><#security_code><#fixing_date type=DATE><#corp_type_code><#base_on><#issuer_code><#issuer_name></ORDER63>'),
    (43602, 'ASADVICE', 1, '1', null,
     '<ASADVICE><#TEMPLATE name=ORDER_HEADER><#reference></ASADVICE>');

insert into sqls (sql_id, sql_str, description) values
    ('O63XML', 'select od.order_type_id as order_t_id, o.deposit_c, o.contrag_c, o.contr_d_id as order_number, o.createdate as order_date, o.execute_dt, o.expirat_dt, b.reference, b.depo_acc_code, b.security_code, b.fixing_date, b.corp_type_code, b.base_on, b.issuer_code, b.issuer_name from orders o inner join order_descriptors od on od.order_desc_id = o.order_desc_id inner join order63 b on b.doc_id = o.doc_id where o.doc_id = %d',
     'Распоряжение по корпоративному действию в XML'),
    ('OASADVXML', 'select od.order_type_id as order_t_id, o.deposit_c, o.contrag_c, o.contr_d_id as order_number, o.createdate as order_date, o.execute_dt, o.expirat_dt, b.reference from orders o inner join order_descriptors od on od.order_desc_id = o.order_desc_id inner join as_advice b on b.doc_id = o.doc_id where o.doc_id = %d',
     'Уведомление о согласии в XML'),
    ('O63CPY', 'insert into %s (doc_id, reference, depo_acc_code, security_code, fixing_date, corp_type_code, base_on, issuer_code, issuer_name) select %d, reference, depo_acc_code, security_code, fixing_date, corp_type_code, base_on, issuer_code, issuer_name from %s where doc_id = %d',
     'Копирование распоряжения по корпоративному действию'),
    ('OASADVCPY', 'insert into %s (doc_id, reference, corp_action_id) select %d, reference, corp_action_id from %s where doc_id = %d',
     'Копирование уведомления о согласии');

insert into sql_descriptors (order_desc_id, sql_id, sql_type, num) values
    (163, 'O63XML', 'XML', 1),
    (202, 'OASADVXML', 'XML', 1),
    (163, 'O63CPY', 'CPY', 1),
    (202, 'OASADVCPY', 'CPY', 1);

update order_descriptors set xml_template_id = 43601 where order_desc_id = 163;
update order_descriptors set xml_template_id = 43602 where order_desc_id = 202;
update order_descriptors set isactive = 'Y' where order_desc_id in (163, 202);
